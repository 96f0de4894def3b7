#pragma once

// The application's single entry for command calls from pages: picks the
// command by its whole name, decodes its arguments, runs it and answers the
// page exactly once. It also paces each window's notifications.

#include <chrono>
#include <functional>

#include "core/notification_limit.h"
#include "shell/app.h"
#include "shell/command.h"

namespace zelvo {

class CommandDispatcher {
 public:
  using Clock = shell::PerWindowRateLimit::Clock;
  using Now = std::function<Clock::time_point()>;

  // `now` reads the clock the notification limit counts by.
  explicit CommandDispatcher(Now now = &Clock::now) : now_(std::move(now)) {}

  // Answers false, without answering the page, for a name that is not one
  // of the three commands; otherwise answers the page (now, or once the
  // command finishes) and returns true. Main thread only.
  bool dispatch(shell::App& app, shell::Invocation& call);

 private:
  void run_notify(shell::App& app, shell::Invocation& call);

  Now now_;
  shell::PerWindowRateLimit notifications_ = make_notification_limit();
};

// The shell's command handler: one dispatcher for the life of the
// application, on the steady clock.
shell::CommandHandler make_command_handler();

}  // namespace zelvo
