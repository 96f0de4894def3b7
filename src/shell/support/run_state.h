#pragma once

// The life of a running application as every backend reports it: the loop
// becomes ready once, and the set-up step runs then, before anyone hears
// Ready; a failing set-up step ends the process at once; an exit is announced
// once however often it is asked for, and the last code asked for is the one
// the run answers; the end of the loop is reported only after a ready.
// Main thread only.

#include <string_view>
#include <utility>

#include "shell/app.h"
#include "shell/events.h"

namespace zelvo::shell {

// What a failing set-up step writes to standard error before its reason.
inline constexpr std::string_view kSetupFailedMessage = "Failed to setup app: error encountered during setup hook: ";

class RunState {
 public:
  RunState(App& app, SetupHook setup);
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  // The handler that hears the run events: the one given to App::run.
  void set_handler(RunEventHandler handler) { handler_ = std::move(handler); }

  // Whether the loop has become ready (the set-up step has run).
  bool ready() const { return ready_; }

  // The loop is ready: runs the set-up step, then reports Ready. A failing
  // step writes its reason to standard error and aborts the process: no exit
  // events, no clean-up, no saved state.
  void become_ready();

  // An exit was asked for with `code`; reports ExitRequested the first time.
  // The backend then ends its loop.
  void request_exit(int code);

  // The loop has ended with its own `loop_status`: reports Exit after a ready
  // and answers what the run returns, the last code asked for after a ready,
  // else the loop's status.
  int end(int loop_status);

  // Passes an event on as it is (Reopen).
  void report(RunEvent event);

 private:
  App& app_;
  SetupHook setup_;
  RunEventHandler handler_;
  bool ready_ = false;
  bool exiting_ = false;
  int exit_code_ = 0;
};

}  // namespace zelvo::shell
