/*
 * Keeps the run's flags and exit code, and hands events to the handler through report, which drops
 * them while none is set.
 */
#include "shell/support/run_state.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace zelvo::shell {

RunState::RunState(App& app, SetupHook setup) : app_(app), setup_(std::move(setup)) {}

void RunState::become_ready() {
  // Set before the hook runs, so ready() already answers true inside it.
  ready_ = true;
  if (setup_) {
    Status status = setup_(app_);
    if (!status) {
      // A failed set-up ends the process at once: no exit events, no
      // clean-up, no saved state.
      std::fprintf(stderr, "%.*s%s\n", static_cast<int>(kSetupFailedMessage.size()), kSetupFailedMessage.data(),
                   status.error().message.c_str());
      std::fflush(stderr);
      std::abort();
    }
  }
  report(RunEvent::Ready);
}

void RunState::request_exit(int code) {
  // Stored on repeat calls too: codes 1 then 2 after a ready make end answer 2.
  exit_code_ = code;
  if (!exiting_) {
    exiting_ = true;
    report(RunEvent::ExitRequested);
  }
}

int RunState::end(int loop_status) {
  if (!ready_) return loop_status;
  report(RunEvent::Exit);
  return exit_code_;
}

void RunState::report(RunEvent event) {
  if (handler_) handler_(app_, event);
}

}  // namespace zelvo::shell
