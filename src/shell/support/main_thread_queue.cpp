#include "shell/support/main_thread_queue.h"

namespace zelvo::shell {

MainThreadQueue::MainThreadQueue(WakeUp wake_up)
    : wake_up_(std::move(wake_up)), owner_(std::this_thread::get_id()) {}

MainThreadQueue::~MainThreadQueue() {
  if (is_current()) finalize_leftovers();
}

bool MainThreadQueue::post(std::function<void()> task) {
  if (is_current()) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
    }
    task();
    return true;
  }
  return enqueue(std::move(task), [] {});
}

bool MainThreadQueue::post_later(std::function<void()> task) { return enqueue(std::move(task), [] {}); }

bool MainThreadQueue::enqueue(std::function<void()> run, std::function<void()> cancel) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    queue_.push_back(Task{std::move(run), std::move(cancel)});
    // One drain runs the whole queue, so tasks run in the order sent and a
    // burst of calls costs one wake-up.
    wake = !std::exchange(drain_due_, true);
  }
  if (wake && wake_up_) wake_up_();
  return true;
}

void MainThreadQueue::drain() {
  for (;;) {
    Task task;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) {
        drain_due_ = false;
        return;
      }
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task.run();
  }
}

void MainThreadQueue::finalize(std::function<void()> finalizer) {
  if (is_current()) {
    finalizer();
    return;
  }
  // Queued like any task; if the queue is closed before or after this, the
  // finalizer waits for finalize_leftovers() instead of being dropped.
  auto shared = std::make_shared<std::function<void()>>(std::move(finalizer));
  auto keep = [this, shared] {
    std::lock_guard lock(mutex_);
    leftover_finalizers_.push_back(std::move(*shared));
  };
  if (!enqueue([shared] { (*shared)(); }, keep)) keep();
}

void MainThreadQueue::finalize_leftovers() {
  std::vector<std::function<void()>> finalizers;
  {
    std::lock_guard lock(mutex_);
    finalizers.swap(leftover_finalizers_);
  }
  for (auto& finalizer : finalizers) finalizer();
}

void MainThreadQueue::close() {
  std::deque<Task> pending;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    pending.swap(queue_);
  }
  for (auto& task : pending) task.cancel();
}

}  // namespace zelvo::shell
