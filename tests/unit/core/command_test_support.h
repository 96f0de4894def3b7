#pragma once

// Runs one command call through the dispatcher against a fake application and
// keeps every answer that the page would receive.

#include <memory>
#include <string>
#include <vector>

#include "core/command_dispatcher.h"
#include "fake_shell.h"

namespace zelvo::testing {

struct PageAnswer {
  bool ok = false;
  std::string json;
  bool operator==(const PageAnswer&) const = default;
};

struct CallOutcome {
  bool handled = false;
  std::vector<PageAnswer> answers;  // every answer the responder passed on
};

// The outcome is shared with the responder, so answers that come later (a
// notification service answering afterwards) show up in it too.
inline std::shared_ptr<CallOutcome> call_command(CommandDispatcher& dispatcher, FakeApp& app, std::string command,
                                                shell::Arguments arguments, std::string window_label = "main") {
  auto outcome = std::make_shared<CallOutcome>();
  shell::Invocation call{
      std::move(command), std::move(arguments), app.get_window(window_label),
      shell::Responder([outcome](bool ok, std::string json) { outcome->answers.push_back({ok, std::move(json)}); })};
  outcome->handled = dispatcher.dispatch(app, call);
  return outcome;
}

// The same through a dispatcher of its own, whose notification limit is
// untouched.
inline std::shared_ptr<CallOutcome> call_command(FakeApp& app, std::string command, shell::Arguments arguments,
                                                std::string window_label = "main") {
  CommandDispatcher dispatcher;
  return call_command(dispatcher, app, std::move(command), std::move(arguments), std::move(window_label));
}

}  // namespace zelvo::testing
