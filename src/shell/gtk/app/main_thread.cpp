#include "shell/gtk/app/main_thread.h"

#include <glib.h>

namespace zelvo::shell::gtk {

MainThread::MainThread() : owner_(std::this_thread::get_id()) {}

MainThread::~MainThread() {
  // Finalizers that nobody ran are dropped unrun off the main thread: an
  // object leaked at the end of the process is better than one destroyed on
  // the wrong thread.
  if (is_current()) finalize_leftovers();
}

bool MainThread::post(std::function<void()> task) {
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

bool MainThread::post_later(std::function<void()> task) { return enqueue(std::move(task), [] {}); }

bool MainThread::enqueue(std::function<void()> run, std::function<void()> cancel) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  queue_.push_back(Task{std::move(run), std::move(cancel)});
  if (!drain_scheduled_) {
    drain_scheduled_ = true;
    self_while_scheduled_ = weak_from_this().lock();
    // One source drains the whole queue, so tasks run in the order sent. It
    // is always attached, never run in place: g_main_context_invoke would run
    // it on the calling thread whenever no loop owns the context.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, &MainThread::drain_source, this, nullptr);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
  }
  return true;
}

int MainThread::drain_source(void* self) {
  auto* main_thread = static_cast<MainThread*>(self);
  std::shared_ptr<MainThread> keep;
  {
    std::lock_guard lock(main_thread->mutex_);
    keep = std::move(main_thread->self_while_scheduled_);
  }
  main_thread->drain();
  return G_SOURCE_REMOVE;
}

void MainThread::drain() {
  for (;;) {
    Task task;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) {
        drain_scheduled_ = false;
        return;
      }
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task.run();
  }
}

void MainThread::finalize(std::function<void()> finalizer) {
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

void MainThread::finalize_leftovers() {
  std::vector<std::function<void()>> finalizers;
  {
    std::lock_guard lock(mutex_);
    finalizers.swap(leftover_finalizers_);
  }
  for (auto& finalizer : finalizers) finalizer();
}

void MainThread::close() {
  std::deque<Task> pending;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    pending.swap(queue_);
  }
  for (auto& task : pending) task.cancel();
}

}  // namespace zelvo::shell::gtk
