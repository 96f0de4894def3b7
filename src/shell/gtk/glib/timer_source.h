#pragma once

// A one-shot main-loop timer that removes itself when it goes: starting it
// again replaces the pending run. Main thread only.

#include <glib.h>

#include <chrono>
#include <functional>
#include <utility>

namespace zelvo::shell::gtk {

class TimerSource {
 public:
  TimerSource() = default;
  ~TimerSource() { cancel(); }
  TimerSource(const TimerSource&) = delete;
  TimerSource& operator=(const TimerSource&) = delete;

  // Runs `task` once after `delay`, unless cancelled first.
  void start(std::chrono::milliseconds delay, std::function<void()> task) {
    cancel();
    task_ = std::move(task);
    id_ = g_timeout_add(static_cast<guint>(delay.count()), &TimerSource::fire, this);
  }

  void cancel() {
    if (id_ != 0) g_source_remove(std::exchange(id_, 0));
  }

  bool pending() const { return id_ != 0; }

 private:
  static gboolean fire(gpointer self) {
    auto* timer = static_cast<TimerSource*>(self);
    timer->id_ = 0;
    // The task may start this timer again.
    auto task = std::move(timer->task_);
    if (task) task();
    return G_SOURCE_REMOVE;
  }

  guint id_ = 0;
  std::function<void()> task_;
};

}  // namespace zelvo::shell::gtk
