#pragma once

// A small pool of worker threads for detached tasks. Tasks run in the order
// they were spawned as workers come free; nobody waits for one. Destroying
// the runtime lets the queued tasks finish, then joins the workers.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zelvo::shell {

class TaskRuntime {
 public:
  explicit TaskRuntime(unsigned workers = 2);
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  void spawn(std::function<void()> task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;  // guarded by mutex_
  // Plain threads rather than std::jthread, which not every standard library
  // has (libc++ 14 lacks it).
  std::vector<std::thread> workers_;
};

}  // namespace zelvo::shell
