#pragma once

// Main-loop sources that remove themselves when their owner goes: a source
// id made elsewhere (g_unix_signal_add, g_timeout_add), a one-shot timer and
// a repeating one. Main thread only.

#include <glib.h>

#include <chrono>
#include <functional>
#include <utility>

namespace zelvo::shell::gtk {

// Owns the id of an attached source and removes the source with it.
class SourceId {
 public:
  SourceId() = default;
  explicit SourceId(guint id) : id_(id) {}
  ~SourceId() { reset(); }
  SourceId(const SourceId&) = delete;
  SourceId& operator=(const SourceId&) = delete;
  SourceId(SourceId&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  SourceId& operator=(SourceId&& other) noexcept {
    if (this != &other) {
      reset();
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }

  // Removes the source held, if any, and keeps `id` instead.
  void reset(guint id = 0) {
    if (id_ != 0) g_source_remove(id_);
    id_ = id;
  }
  // The source removed itself (its callback answered G_SOURCE_REMOVE): the
  // id is forgotten without removing anything.
  void forget() { id_ = 0; }

  guint get() const { return id_; }
  explicit operator bool() const { return id_ != 0; }

 private:
  guint id_ = 0;
};

// Runs a task once after a delay. Starting it again replaces the pending run.
class OneShotTimer {
 public:
  OneShotTimer() = default;
  OneShotTimer(const OneShotTimer&) = delete;
  OneShotTimer& operator=(const OneShotTimer&) = delete;

  void start(std::chrono::milliseconds delay, std::function<void()> task) {
    task_ = std::move(task);
    source_.reset(g_timeout_add(static_cast<guint>(delay.count()), &OneShotTimer::fire, this));
  }
  void cancel() { source_.reset(); }
  bool pending() const { return static_cast<bool>(source_); }

 private:
  static gboolean fire(gpointer self) {
    auto* timer = static_cast<OneShotTimer*>(self);
    timer->source_.forget();
    // The task may start this timer again.
    auto task = std::move(timer->task_);
    if (task) task();
    return G_SOURCE_REMOVE;
  }

  std::function<void()> task_;
  SourceId source_;  // last: removed before the task it would run
};

// Runs a task every `interval` until stopped (or until its owner goes).
class RepeatingTimer {
 public:
  RepeatingTimer() = default;
  RepeatingTimer(const RepeatingTimer&) = delete;
  RepeatingTimer& operator=(const RepeatingTimer&) = delete;

  void start(std::chrono::milliseconds interval, std::function<void()> tick) {
    tick_ = std::move(tick);
    source_.reset(g_timeout_add(static_cast<guint>(interval.count()), &RepeatingTimer::fire, this));
  }
  void stop() { source_.reset(); }
  bool running() const { return static_cast<bool>(source_); }

 private:
  static gboolean fire(gpointer self) {
    auto* timer = static_cast<RepeatingTimer*>(self);
    if (timer->tick_) timer->tick_();
    return G_SOURCE_CONTINUE;
  }

  std::function<void()> tick_;
  SourceId source_;
};

}  // namespace zelvo::shell::gtk
