// Where a page's call goes: the order of the checks, the refusal texts, the
// shell's own commands and the hand-over to the application's handler.

#include "shell/invoke/invoke_route.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "fake_shell.h"
#include "shell/invoke/invoke_limits.h"

namespace zelvo::testing {
namespace {

using shell::InvokeRequest;
using shell::ShellCommand;

// Comparable as a whole, so that a test can check the full list of answers at once.
struct Answer {
  bool ok = false;
  std::string payload;
  bool operator==(const Answer&) const = default;
};

// GoogleTest finds this by the argument's namespace and uses it in failure messages, so it has to
// stay in the same namespace as Answer.
void PrintTo(const Answer& answer, std::ostream* out) {
  *out << (answer.ok ? "ok " : "error ") << answer.payload;
}

// One call routed from the window labelled "main", with what each party saw.
struct Routed {
  // A list rather than a single value, so that a second answer to the same call would show up.
  std::vector<Answer> answers;
  std::vector<std::string> checks;  // "command window page" per policy question
  std::vector<std::string> handled;  // "command arguments window" per handler call
  std::vector<ShellCommand> shell_commands;
};

enum class Policy { Missing, Allow, Deny };
// Handlers report in two ways: the return value says whether they took the call, and the responder
// carries the answer. DeclineButAnswer makes the two disagree.
enum class Handler { Missing, Resolve, RejectWithString, RejectWithObject, Decline, DeclineButAnswer };

// Routes one call from start to end and returns what each party recorded. The policy and the
// handler write down their arguments before they decide, so refused and declined calls leave a
// trace too, and an empty list means that the party was not asked.
Routed route(Result<InvokeRequest> request, Policy policy_kind, Handler handler_kind) {
  Routed seen;
  auto window = std::make_shared<FakeWindow>("main", std::make_shared<CallLog>());
  shell::AccessPolicy policy;
  // Missing leaves the policy unset, which is different from a policy that says no: nothing is
  // recorded in checks.
  if (policy_kind != Policy::Missing)
    policy = [&seen, policy_kind](std::string_view command, std::string_view label, const url::URL& page) {
      seen.checks.push_back(std::string(command) + " " + std::string(label) + " " + page.href());
      return policy_kind == Policy::Allow;
    };
  shell::CommandHandler handler;
  if (handler_kind != Handler::Missing)
    handler = [&seen, handler_kind](shell::App&, shell::Invocation& call) {
      const auto* json = &call.arguments;
      seen.handled.push_back(call.command + " " + (json ? json->text : "bytes") + " " + call.window->label());
      switch (handler_kind) {
        case Handler::Resolve:
          call.responder.resolve(R"({"done":true})");
          return true;
        case Handler::RejectWithString:
          call.responder.reject(R"("bad argument")");
          return true;
        case Handler::RejectWithObject:
          call.responder.reject(R"({"code":2})");
          return true;
        case Handler::Decline:
          return false;
        case Handler::DeclineButAnswer:
          // The answer given here stands although the call is declined; the route must not add its
          // "não existe" refusal to it.
          call.responder.resolve("7");
          return false;
        case Handler::Missing:
          break;
      }
      return false;
    };
  {
    // The name is copied into the reply before the request is moved into the route below; a
    // request that could not be read has no name to give. The enclosing block ends before the
    // result is returned, so the local reply is released by then.
    auto reply = std::make_shared<shell::ScriptReply>(request ? request->command : std::string(),
                                                      [&seen](bool ok, std::string payload) {
                                                        seen.answers.push_back({ok, std::move(payload)});
                                                      });
    FakeApp app;
    shell::InvokeRoute route{app, policy, handler, window,
                             [&seen](ShellCommand command) { seen.shell_commands.push_back(command); }};
    shell::route_invoke(std::move(request), route, reply);
  }
  return seen;
}

// The leading "j" marks the arguments line as JSON text. The handler gets the text after it, so
// the default is recorded as {"x":1}.
InvokeRequest call(std::string command, std::string page = "https://panel.example/panel",
                   std::string args = R"({"x":1})") {
  return InvokeRequest{std::move(command), std::move(page), "j" + args};
}

// Takes the arguments line exactly as given, without adding the "j", so that a case can pass a
// broken or empty one.
InvokeRequest call_with_arguments_line(std::string command, std::string line) {
  return InvokeRequest{std::move(command), "https://panel.example/panel", std::move(line)};
}

TEST(InvokeRoute, ChecksInOrderAndAnswersEachCallOnce) {
  // What the policy records when it is asked about "echo" from the default page in window "main".
  const std::string allowed_echo = "echo main https://panel.example/panel";
  struct Case {
    std::string name;
    Result<InvokeRequest> request;
    Policy policy;
    Handler handler;
    Answer answer;
    std::vector<std::string> checks;
    std::vector<std::string> handled;
    std::vector<ShellCommand> shell_commands;
  };
  // The rows fix the order of the checks. An unreadable request is answered before the policy is
  // asked, and so is a page address that does not parse, which gets the same refusal as a denied
  // call. After the policy come the shell's own commands, which work even without a handler, and
  // only then are the arguments read and the handler called. Long names reach the policy and the
  // handler whole; only the refusal text is cut. A rejection with a JSON string is answered with
  // its bare text, one with an object keeps its JSON.
  const std::vector<Case> cases = {
      {"unreadable", make_error("o app não conseguiu ler a chamada do comando"), Policy::Allow, Handler::Resolve,
       {false, "o app não conseguiu ler a chamada do comando"}, {}, {}, {}},
      {"too large", make_error(std::string(shell::kCallTooLargeMessage)), Policy::Allow, Handler::Resolve,
       {false, "a chamada do comando é maior do que o app aceita"}, {}, {}, {}},
      // Arguments are read only for a call the policy allows.
      {"refused with unreadable arguments", call_with_arguments_line("echo", "{not json"), Policy::Deny,
       Handler::Resolve, {false, R"(o comando "echo" não é permitido para esta página na janela "main")"},
       {allowed_echo}, {}, {}},
      {"allowed with unreadable arguments", call_with_arguments_line("echo", "{not json"), Policy::Allow,
       Handler::Resolve, {false, "o app não conseguiu ler a chamada do comando"}, {allowed_echo}, {}, {}},
      {"allowed with bytes that are not bytes", call_with_arguments_line("echo", "b[300]"),
       Policy::Allow, Handler::Resolve, {false, "o app não conseguiu ler a chamada do comando"}, {allowed_echo},
       {}, {}},
      {"allowed without arguments", call_with_arguments_line("echo", ""), Policy::Allow, Handler::Resolve,
       {true, R"({"done":true})"}, {allowed_echo}, {"echo {} main"}, {}},
      // A shell command needs no arguments: they are not read.
      {"shell command with unreadable arguments", call_with_arguments_line("shell:print", "{not json"),
       Policy::Allow, Handler::Resolve, {true, "null"}, {"shell:print main https://panel.example/panel"}, {},
       {ShellCommand::Print}},
      // Refusals show a long command name cut.
      {"long name refused", call(std::string(200, 'n')), Policy::Deny, Handler::Resolve,
       {false, "o comando \"" + std::string(64, 'n') + "…\" não é permitido para esta página na janela \"main\""},
       {std::string(200, 'n') + " main https://panel.example/panel"}, {}, {}},
      {"long name not found", call(std::string(200, 'n')), Policy::Allow, Handler::Decline,
       {false, "o comando \"" + std::string(64, 'n') + "…\" não existe"},
       {std::string(200, 'n') + " main https://panel.example/panel"},
       {std::string(200, 'n') + R"( {"x":1} main)"}, {}},
      {"no policy", call("echo"), Policy::Missing, Handler::Resolve,
       {false, R"(o comando "echo" não é permitido para esta página na janela "main")"}, {}, {}, {}},
      {"page address does not parse", call("echo", "not a url"), Policy::Allow, Handler::Resolve,
       {false, R"(o comando "echo" não é permitido para esta página na janela "main")"}, {}, {}, {}},
      {"policy refuses", call("echo"), Policy::Deny, Handler::Resolve,
       {false, R"(o comando "echo" não é permitido para esta página na janela "main")"}, {allowed_echo}, {}, {}},
      {"shell command refused", call("shell:print"), Policy::Deny, Handler::Resolve,
       {false, R"(o comando "shell:print" não é permitido para esta página na janela "main")"},
       {"shell:print main https://panel.example/panel"}, {}, {}},
      {"print", call("shell:print"), Policy::Allow, Handler::Resolve, {true, "null"},
       {"shell:print main https://panel.example/panel"}, {}, {ShellCommand::Print}},
      {"start dragging", call("shell:start_dragging"), Policy::Allow, Handler::Missing, {true, "null"},
       {"shell:start_dragging main https://panel.example/panel"}, {}, {ShellCommand::StartDragging}},
      {"toggle maximize", call("shell:toggle_maximize"), Policy::Allow, Handler::Decline, {true, "null"},
       {"shell:toggle_maximize main https://panel.example/panel"}, {}, {ShellCommand::ToggleMaximize}},
      {"handler resolves", call("echo"), Policy::Allow, Handler::Resolve, {true, R"({"done":true})"},
       {allowed_echo}, {R"(echo {"x":1} main)"}, {}},
      {"handler rejects with a string", call("echo"), Policy::Allow, Handler::RejectWithString,
       {false, "bad argument"}, {allowed_echo}, {R"(echo {"x":1} main)"}, {}},
      {"handler rejects with an object", call("echo"), Policy::Allow, Handler::RejectWithObject,
       {false, R"({"code":2})"}, {allowed_echo}, {R"(echo {"x":1} main)"}, {}},
      {"handler declines", call("echo"), Policy::Allow, Handler::Decline,
       {false, R"(o comando "echo" não existe)"}, {allowed_echo}, {R"(echo {"x":1} main)"}, {}},
      {"handler declines but answered", call("echo"), Policy::Allow, Handler::DeclineButAnswer, {true, "7"},
       {allowed_echo}, {R"(echo {"x":1} main)"}, {}},
      {"no handler", call("echo"), Policy::Allow, Handler::Missing, {false, R"(o comando "echo" não existe)"},
       {allowed_echo}, {}, {}},
      // Names close to the shell's own are the application's.
      {"not a shell command", call("shell:print2"), Policy::Allow, Handler::Decline,
       {false, R"(o comando "shell:print2" não existe)"}, {"shell:print2 main https://panel.example/panel"},
       {R"(shell:print2 {"x":1} main)"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Routed seen = route(c.request, c.policy, c.handler);
    // Comparing with a list of one answer fails both when the call is left unanswered and when it
    // is answered twice.
    EXPECT_EQ(seen.answers, std::vector<Answer>{c.answer});
    EXPECT_EQ(seen.checks, c.checks);
    // An empty expected list is a check as well: it proves that the handler was not called for a
    // call refused earlier.
    EXPECT_EQ(seen.handled, c.handled);
    EXPECT_EQ(seen.shell_commands, c.shell_commands);
  }
}

TEST(InvokeRoute, AHandlerMayAnswerLaterFromAnotherThreadOrNotAtAll) {
  FakeApp app;
  auto window = std::make_shared<FakeWindow>("main", std::make_shared<CallLog>());
  shell::AccessPolicy policy = [](std::string_view, std::string_view, const url::URL&) { return true; };
  std::vector<shell::Responder> kept;
  shell::CommandHandler handler = [&](shell::App&, shell::Invocation& call) {
    // The copy outlives the handler and keeps the call open; returning true without an answer only
    // says that one may come later.
    kept.push_back(call.responder);
    return true;
  };
  std::mutex mutex;
  std::vector<Answer> answers;
  // May run on the thread that resolves, hence the lock around the list.
  auto record = [&](bool ok, std::string payload) {
    std::lock_guard lock(mutex);
    answers.push_back({ok, std::move(payload)});
  };
  for (const char* command : {"later", "dropped"}) {
    auto reply = std::make_shared<shell::ScriptReply>(command, record);
    // No callback for shell commands is needed, as neither name is one of the shell's. The local
    // reply goes away after each round, leaving the call to the responder kept by the handler.
    shell::route_invoke(call(command), shell::InvokeRoute{app, policy, handler, window, nullptr}, reply);
  }
  // Taken calls wait for their handler: neither is answered yet.
  EXPECT_TRUE(answers.empty());

  // The thread works on its own copy of the responder. Joining before going on fixes the order of
  // the two answers and makes the list readable without the lock.
  std::thread([responder = kept[0]]() mutable { responder.resolve(R"("late")"); }).join();
  kept.clear();  // the second call's responder goes away unanswered
  // Clearing also drops the first call's remaining responder, which adds nothing because that call
  // is already answered. The second call gets an error naming its command, so the page is not left
  // waiting.
  EXPECT_EQ(answers, (std::vector<Answer>{{true, R"("late")"},
                                          {false, R"(o comando "dropped" terminou sem resposta)"}}));
}

TEST(InvokeRoute, ShellCommandsAreKnownByTheirNames) {
  // The match is exact: the prefix is required, the case counts, and the prefix alone is no
  // command.
  const std::vector<std::pair<std::string, std::optional<ShellCommand>>> cases = {
      {"shell:print", ShellCommand::Print},
      {"shell:start_dragging", ShellCommand::StartDragging},
      {"shell:toggle_maximize", ShellCommand::ToggleMaximize},
      {"print", std::nullopt},
      {"shell:", std::nullopt},
      {"SHELL:PRINT", std::nullopt},
      {"set_badge", std::nullopt},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(shell::shell_command(name), expected) << name;
}

}  // namespace
}  // namespace zelvo::testing
