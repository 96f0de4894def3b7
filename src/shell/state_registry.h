#pragma once

// Application-managed state: at most one value per type, reachable from any
// thread. The registry's own lock is held only while a value is looked up, so
// a value's own lock is never taken under it.

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace zelvo::shell {

class StateRegistry {
 public:
  // Keeps `value` unless a value of the same type is already managed;
  // answers whether it was taken.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    return values_.emplace(std::type_index(typeid(T)), std::move(value)).second;
  }

  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(std::type_index(typeid(T)));
    if (found == values_.end()) return nullptr;
    return std::static_pointer_cast<T>(found->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace zelvo::shell
