#pragma once

// The main-thread queue on the GLib main loop: queued work is drained from an
// idle source of the default main context. See shell/support/main_thread_queue.h
// for what the queue guarantees.

#include <memory>

#include "shell/support/main_thread_queue.h"

namespace zelvo::shell::gtk {

// Made with std::make_shared: a scheduled drain keeps the object alive until
// it has run.
class MainThread final : public MainThreadQueue, public std::enable_shared_from_this<MainThread> {
 public:
  // The calling thread becomes the main thread; it runs the default context.
  MainThread();

 private:
  void schedule_drain();
};

}  // namespace zelvo::shell::gtk
