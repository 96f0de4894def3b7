#pragma once

// Some handlers are handed to the shell's builder before the application
// exists (the command handler, the window-event listener), and the shell does
// not pass the application to them. They reach it through this slot, which
// start-up fills once, as soon as the application is there; until then the
// slot is empty and such a handler has nothing to act on.

#include <atomic>

#include "shell/app.h"

namespace zelvo {

class AppSlot {
 public:
  void set(shell::App* app) { app_.store(app, std::memory_order_release); }
  shell::App* get() const { return app_.load(std::memory_order_acquire); }

 private:
  std::atomic<shell::App*> app_{nullptr};
};

}  // namespace zelvo
