#pragma once

// One call of an application command from a page, as the command handler
// receives it after the access check.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "shell/window.h"

namespace zelvo::shell {

class App;

// The page's arguments: the JSON text of the argument object, as the page's
// bridge wrote it.
struct Arguments {
  std::string text;
};

// Takes exactly one answer: a JSON value that fulfils the page's promise, or
// a JSON value whose text rejects it. Later answers are ignored.
class Responder {
 public:
  using Send = std::function<void(bool ok, std::string json)>;

  Responder() = default;
  explicit Responder(Send send) : send_(std::make_shared<Send>(std::move(send))) {}

  void resolve(std::string json) { answer(true, std::move(json)); }
  void reject(std::string json) { answer(false, std::move(json)); }
  bool answered() const { return !send_ || !*send_; }

 private:
  void answer(bool ok, std::string json) {
    if (!send_ || !*send_) return;
    auto send = std::exchange(*send_, nullptr);
    send(ok, std::move(json));
  }
  std::shared_ptr<Send> send_;
};

struct Invocation {
  std::string command;
  Arguments arguments;
  WindowHandle window;  // the calling web view's window
  Responder responder;
};

// Runs on the main thread with the running application. Answers true when it
// took the call (and answered it, now or later); false leaves the call to the
// shell's command-not-found error.
using CommandHandler = std::function<bool(App& app, Invocation& call)>;

}  // namespace zelvo::shell
