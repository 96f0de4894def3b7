// The invoke channel end to end: a page's call reaches the command handler
// through the access check, refusals and unknown commands reject, every call
// gets exactly one answer, and frames never reach native code.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "local_http_server.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/window/web_window.h"
#include "shell_harness.h"

namespace zelvo::testing {
namespace {

using namespace std::chrono_literals;

// One observed call. Entries in `checks` fill all three fields; entries in `handled` leave `page`
// empty, because the handler that writes them passes "" for it.
struct SeenCall {
  std::string command;
  std::string window;
  std::string page;
};

// Records every access check and allows the commands of `allowed` to pages
// of 127.0.0.1 only.
struct Recorder {
  // Guards the three vectors below. The policy closure, the command handler and the test body all
  // reach them, so a test must hold this lock while it reads them directly.
  std::mutex mutex;
  std::vector<SeenCall> checks;
  std::vector<SeenCall> handled;
  std::vector<std::string> arguments;

  // Returns a closure that keeps `this` but its own copy of `allowed`, so the Recorder has to
  // outlive the running application; the tests declare it before the builder. The call is recorded
  // before the verdict is worked out, so refused calls show up in `checks` too. For example,
  // "echo" from localhost is recorded and then refused for its host name, even when "echo" is in
  // the list.
  shell::AccessPolicy policy(std::vector<std::string> allowed) {
    return [this, allowed](std::string_view command, std::string_view label, const url::URL& page) {
      std::lock_guard lock(mutex);
      checks.push_back({std::string(command), std::string(label), page.href()});
      return page.hostname() == "127.0.0.1" &&
             std::find(allowed.begin(), allowed.end(), command) != allowed.end();
    };
  }
  // Takes the lock itself, and std::mutex is not recursive, so it must not be called while the
  // caller already holds `mutex`.
  size_t check_count() {
    std::lock_guard lock(mutex);
    return checks.size();
  }
};

// Turns a rejection into ordinary data, so a refused command still gives a successful run_js with
// "ok": false inside. The `await` has to stay within the try: returning the bare promise would let
// its rejection escape the catch. `type` lets a test tell a plain string from an Error object.
const char* kInvokeScript = R"js(
  try {
    return { ok: true, value: await window.__ZELVO_SHELL__.invoke(COMMAND, ARGS) };
  } catch (error) {
    return { ok: false, type: typeof error, error };
  }
)js";

// Fills the two placeholders of the script. The command lands between single quotes without
// escaping, so it must hold no quote, backslash or line break. The arguments are pasted as a
// JavaScript expression rather than JSON, which is why a caller can pass 'x'.repeat(...) and have
// the page build the text. invoke_js("drop", "{}") gives invoke('drop', {}).
std::string invoke_js(const std::string& command, const std::string& args) {
  std::string script = kInvokeScript;
  script.replace(script.find("COMMAND"), 7, "'" + command + "'");
  script.replace(script.find("ARGS"), 4, args);
  return script;
}

class InvokeChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three pages from one server. "/framed" starts with an iframe that has no address, so the
    // test decides which origin it loads, and it collects posted messages in `frameReports`. The
    // script of "/frame" probes what it can reach, then dispatches its own request event, and
    // posts its report last; once the report has arrived, the request has already been dispatched.
    auto server = LocalHttpServer::start({
        {"/page", "<!doctype html><title>page</title><p>top</p>"},
        {"/framed",
         "<!doctype html><title>framed</title><script>window.frameReports = [];"
         "addEventListener('message', (e) => frameReports.push(e.data));</script>"
         "<iframe id=f></iframe>"},
        {"/frame",
         "<!doctype html><script>"
         "const report = {};"
         "report.bridge = typeof window.__ZELVO_SHELL__;"
         "report.handlers = typeof (window.webkit && window.webkit.messageHandlers &&"
         "  window.webkit.messageHandlers.zelvoShellInvoke);"
         "try { parent.document.title; report.parentDocument = 'reachable'; }"
         "catch (e) { report.parentDocument = 'blocked'; }"
         "document.dispatchEvent(new CustomEvent('zelvo-shell:request', {detail:"
         "  '1\\n\"echo\"\\nj' + JSON.stringify({from: 'frame'})}));"
         "parent.postMessage(report, '*');"
         "</script>"},
    });
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use `server_`
    // without checking it for null.
    ASSERT_TRUE(server.ok()) << server.error().message;
    server_ = std::move(server).value();
  }

  std::string page(const std::string& host, const std::string& path) const {
    return "http://" + host + ":" + std::to_string(server_->port()) + path;
  }

  // Owned by the fixture, so the server outlives the application that each test body runs and the
  // pages stay reachable throughout.
  std::unique_ptr<LocalHttpServer> server_;
};

shell::WindowDescription window_at(std::string label, std::string url) {
  shell::WindowDescription description;
  description.label = std::move(label);
  description.url = std::move(url);
  description.inner_size = shell::LogicalSize{500, 400};
  return description;
}

// Opens a window and waits for its page. It returns null when creation fails, so callers assert on
// the handle before using it. A page that does not finish loading is reported as a failure, but
// the window is still returned.
shell::WindowHandle open_and_wait(shell::gtk::ShellApp& app, const std::string& label, const std::string& url) {
  auto created = app.create_window(window_at(label, url));
  EXPECT_TRUE(created.ok()) << (created.ok() ? "" : created.error().message);
  if (!created.ok()) return nullptr;
  // The address is compared as well as the ready state, because a new view can hold an empty
  // initial document that already counts as complete. The comparison is exact, so `url` must be
  // written the way the browser reports it, and it must hold no single quote.
  EXPECT_TRUE(wait_for_js(created.value(),
                          "document.readyState === 'complete' && location.href === '" + url + "'"));
  return created.value();
}

TEST_F(InvokeChannel, AnAllowedCallReachesTheHandlerWithItsArgumentsAndWindow) {
  Recorder recorder;
  // Written by the handler and read by the test body; being atomic, it needs no assumption about
  // which thread runs the handler.
  std::atomic<shell::App*> handler_app{nullptr};
  auto builder = shell::gtk::make_builder(0, nullptr);
  builder->set_command_handler([&](shell::App& app, shell::Invocation& call) {
    // Returning false tells the channel that the handler does not know the command; returning true
    // means it has taken charge of the call.
    if (call.command != "echo") return false;
    handler_app = &app;
    {
      // The inner block releases the recorder's lock before the call is answered, so nothing that
      // follows from the answer can run into a mutex still held here.
      std::lock_guard lock(recorder.mutex);
      // `call.window` may be null, so the label is read only after a check and falls back to an
      // empty string.
      recorder.handled.push_back({call.command, call.window ? call.window->label() : "", ""});
      recorder.arguments.push_back(call.arguments.text);
    }
    // The arguments travel as JSON text, and `resolve` takes JSON text as well. Echoing them
    // unchanged makes the page's answer show both directions of the conversion at once.
    call.responder.resolve(call.arguments.text);
    return true;
  });
  const std::string url = page("127.0.0.1", "/page");
  run_app(*builder, test_config(recorder.policy({"echo"})), [&](shell::gtk::ShellApp& app) {
    auto window = open_and_wait(app, "main", url);
    ASSERT_TRUE(window);
    // The arguments mix a number, a non-ASCII letter, a nested object and a null inside a list, so
    // a loss in encoding or nesting would show in the comparison below.
    auto answer = run_js(window, invoke_js("echo", "{count: 3, text: 'olá', nested: {list: [1, null]}}"));
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(answer.value(), nlohmann::json::parse(
                                  R"({"ok": true, "value": {"count": 3, "text": "olá", "nested": {"list": [1, null]}}})"));

    // The page's arguments are optional: none arrive as an empty object.
    auto bare = run_js(window, "return await window.__ZELVO_SHELL__.invoke('echo');");
    ASSERT_TRUE(bare.ok()) << bare.error().message;
    EXPECT_EQ(bare.value(), nlohmann::json::object());

    EXPECT_EQ(handler_app.load(), &app);  // the running application, handed to the handler
    // Taken after the last script has run. A call made from the page while this lock is held would
    // leave the policy waiting for it.
    std::lock_guard lock(recorder.mutex);
    ASSERT_EQ(recorder.handled.size(), 2u);
    EXPECT_EQ(recorder.handled[0].window, "main");
    // Two calls were handled, but the number of checks is left open, since the verdict for a
    // command may be kept and used again for the same address.
    ASSERT_FALSE(recorder.checks.empty());
    EXPECT_EQ(recorder.checks[0].command, "echo");
    EXPECT_EQ(recorder.checks[0].window, "main");
    EXPECT_EQ(recorder.checks[0].page, url);
  });
}

TEST_F(InvokeChannel, RefusedAndUnknownCommandsRejectWithText) {
  Recorder recorder;
  std::atomic<int> handler_calls{0};
  auto builder = shell::gtk::make_builder(0, nullptr);
  builder->set_command_handler([&](shell::App& /*app*/, shell::Invocation& call) {
    ++handler_calls;
    if (call.command == "fails") {
      // `reject` takes JSON text, and the quotes inside the raw string belong to it. The page
      // receives the content of that JSON string without the quotes.
      call.responder.reject(R"("endereço inválido")");
      return true;
    }
    if (call.command == "fails_with_object") {
      // An error that is JSON but not a string reaches the page as its text, so the promise
      // rejects with the ten characters {"code":1} and not with an object.
      call.responder.reject(R"({"code":1})");
      return true;
    }
    // "unknown" passes the access check and ends up here. The false return is what leads to the
    // "não existe" text, which differs from the refusal that "secret" gets.
    return false;
  });
  // "secret" is missing from the list on purpose, so it is refused by the policy, while the other
  // three commands go on to the handler.
  run_app(*builder, test_config(recorder.policy({"unknown", "fails", "fails_with_object"})),
          [&](shell::gtk::ShellApp& app) {
            auto window = open_and_wait(app, "backoffice", page("127.0.0.1", "/page"));
            ASSERT_TRUE(window);
            struct Case {
              std::string command;
              // Built from a plain string, this becomes a JSON string and is not parsed. The last
              // case therefore expects the text {"code":1}, matching the "string" type checked for
              // every case.
              nlohmann::json expected_error;
            };
            const std::vector<Case> cases = {
                {"secret", R"(o comando "secret" não é permitido para esta página na janela "backoffice")"},
                {"unknown", R"(o comando "unknown" não existe)"},
                {"fails", "endereço inválido"},
                {"fails_with_object", R"({"code":1})"},
            };
            for (const auto& c : cases) {
              auto answer = run_js(window, invoke_js(c.command, "{}"));
              ASSERT_TRUE(answer.ok()) << answer.error().message;
              EXPECT_EQ(answer.value()["ok"], false) << c.command;
              EXPECT_EQ(answer.value()["type"], "string") << c.command;
              EXPECT_EQ(answer.value()["error"], c.expected_error) << c.command;
            }
            // The refused call never reached the handler.
            EXPECT_EQ(handler_calls.load(), 3);
          });
}

TEST_F(InvokeChannel, OversizedCallsStopInThePageAndLongNamesAreCut) {
  Recorder recorder;
  std::atomic<int> handler_calls{0};
  auto builder = shell::gtk::make_builder(0, nullptr);
  builder->set_command_handler([&](shell::App&, shell::Invocation& call) {
    ++handler_calls;
    // Answers with the length instead of the text, so a call of a million characters does not send
    // a million characters back.
    call.responder.resolve(std::to_string(call.arguments.text.size()));
    return true;
  });
  run_app(*builder, test_config(recorder.policy({"echo"})), [&](shell::gtk::ShellApp& app) {
    auto window = open_and_wait(app, "main", page("127.0.0.1", "/page"));
    ASSERT_TRUE(window);
    // Compared again after the large call: an unchanged count shows that the call stopped before
    // the access check, which a handler count of zero could not show by itself.
    const size_t checks_before = recorder.check_count();
    // Ten megabytes: refused by the relay, so native code never sees it.
    auto large = run_js(window, invoke_js("echo", "{text: 'x'.repeat(10 * 1024 * 1024)}"));
    // The script itself succeeds, because invoke_js catches the rejection; the refusal is found in
    // the returned "ok" and "error" fields.
    ASSERT_TRUE(large.ok()) << large.error().message;
    EXPECT_EQ(large.value()["ok"], false);
    EXPECT_EQ(large.value()["error"], "a chamada do comando é maior do que o app aceita");
    EXPECT_EQ(recorder.check_count(), checks_before);
    EXPECT_EQ(handler_calls.load(), 0);

    // Just under the limit still goes through.
    auto fits = run_js(window, invoke_js("echo", "{text: 'x'.repeat(1000 * 1000)}"));
    // The text has 1,000,000 characters, and {"text":""} around it adds 11 more as compact JSON,
    // so the whole argument object counts towards the size and not just the string.
    ASSERT_TRUE(fits.ok()) << fits.error().message;
    EXPECT_EQ(fits.value()["ok"], true);
    EXPECT_EQ(handler_calls.load(), 1);

    // A long name is cut in the refusal.
    auto named = run_js(window, "try { await window.__ZELVO_SHELL__.invoke('n'.repeat(100000), {}); return 'ok'; }"
                                " catch (error) { return error; }");
    ASSERT_TRUE(named.ok()) << named.error().message;
    // Of the 100,000 letters, 64 remain, followed by an ellipsis. The name is not in the allowed
    // list, so this is the refusal text and not the one for unknown commands.
    EXPECT_EQ(named.value(), "o comando \"" + std::string(64, 'n') + "…\" não é permitido para esta página na janela \"main\"");
  });
}

TEST_F(InvokeChannel, EveryCallGetsExactlyOneAnswer) {
  Recorder recorder;
  std::mutex mutex;
  // Copies of a responder stand for the same call, so an entry here keeps its promise pending.
  // `mutex` guards the vector, since the handler fills it and the test body empties it.
  std::vector<shell::Responder> kept;
  auto builder = shell::gtk::make_builder(0, nullptr);
  // The handler reads this through its reference capture, so it is set at the start of the run_app
  // body, before a window exists that could send a call.
  shell::App* running = nullptr;
  builder->set_command_handler([&](shell::App& /*app*/, shell::Invocation& call) {
    if (call.command == "drop") return true;  // the responder goes away unanswered
    if (call.command == "twice") {
      // The first answer wins. The page sees 1, and the second value and the late rejection have
      // no effect.
      call.responder.resolve("1");
      call.responder.resolve("2");
      call.responder.reject(R"("late")");
      return true;
    }
    if (call.command == "answered_but_not_taken") {
      call.responder.resolve(R"("mine")");
      // The false return would normally reject the call as unknown, but the answer already given
      // stands and the page receives "mine".
      return false;
    }
    if (call.command == "later") {
      // Answered from a worker thread, after the handler returned.
      running->spawn([responder = call.responder]() mutable {
        std::this_thread::sleep_for(100ms);
        responder.resolve(R"({"from":"worker"})");
      });
      return true;
    }
    if (call.command == "kept_then_dropped") {
      std::lock_guard lock(mutex);
      kept.push_back(call.responder);
      return true;
    }
    return false;
  });
  run_app(*builder,
          test_config(recorder.policy({"drop", "twice", "answered_but_not_taken", "later", "kept_then_dropped"})),
          [&](shell::gtk::ShellApp& app) {
            running = &app;
            auto window = open_and_wait(app, "main", page("127.0.0.1", "/page"));
            ASSERT_TRUE(window);

            auto dropped = run_js(window, invoke_js("drop", "{}"));
            ASSERT_TRUE(dropped.ok()) << dropped.error().message;
            EXPECT_EQ(dropped.value()["ok"], false);
            EXPECT_EQ(dropped.value()["error"], R"(o comando "drop" terminou sem resposta)");

            auto twice = run_js(window, invoke_js("twice", "{}"));
            ASSERT_TRUE(twice.ok());
            EXPECT_EQ(twice.value(), nlohmann::json::parse(R"({"ok": true, "value": 1})"));

            auto mine = run_js(window, invoke_js("answered_but_not_taken", "{}"));
            ASSERT_TRUE(mine.ok());
            EXPECT_EQ(mine.value(), nlohmann::json::parse(R"({"ok": true, "value": "mine"})"));

            auto later = run_js(window, invoke_js("later", "{}"));
            ASSERT_TRUE(later.ok()) << later.error().message;
            EXPECT_EQ(later.value(), nlohmann::json::parse(R"({"ok": true, "value": {"from": "worker"}})"));

            // A responder kept by the application: the promise stays pending
            // until the last copy goes away, then rejects once.
            auto pending = run_js(window,
                                  "window.settled = [];"
                                  "window.__ZELVO_SHELL__.invoke('kept_then_dropped', {}).then("
                                  "  (v) => settled.push(['ok', v]), (e) => settled.push(['error', e]));"
                                  "return true;");
            ASSERT_TRUE(pending.ok());
            // The handler must have stored its copy before the vector is cleared. Clearing too
            // early would empty nothing, and the copy stored afterwards would keep the promise
            // pending.
            ASSERT_TRUE(wait_until([&] {
              std::lock_guard lock(mutex);
              return kept.size() == 1;
            }));
            std::this_thread::sleep_for(200ms);
            // A script that fails gives -1 instead of 0, so an error cannot pass for an empty
            // list.
            EXPECT_EQ(run_js(window, "return settled.length;").value_or(nlohmann::json(-1)), 0);
            {
              std::lock_guard lock(mutex);
              // Destroys the last copy of the responder, and that is what triggers the rejection
              // the page waits for below.
              kept.clear();
            }
            EXPECT_TRUE(wait_for_js(window, "settled.length === 1"));
            std::this_thread::sleep_for(200ms);
            auto settled = run_js(window, "return settled;");
            ASSERT_TRUE(settled.ok());
            EXPECT_EQ(settled.value(), nlohmann::json::parse(
                                           R"([["error", "o comando \"kept_then_dropped\" terminou sem resposta"]])"));
          });
}

TEST_F(InvokeChannel, FramesOfAnotherOriginCannotReachTheChannel) {
  Recorder recorder;
  std::atomic<int> handler_calls{0};
  auto builder = shell::gtk::make_builder(0, nullptr);
  builder->set_command_handler([&](shell::App& /*app*/, shell::Invocation& call) {
    ++handler_calls;
    call.responder.resolve("null");
    return true;
  });
  const std::string top = page("127.0.0.1", "/framed");
  run_app(*builder, test_config(recorder.policy({"echo"})), [&](shell::gtk::ShellApp& app) {
    auto window = open_and_wait(app, "main", top);
    ASSERT_TRUE(window);
    // The frame comes from the other origin of the same server.
    auto started = run_js(window,
                          "document.getElementById('f').src = 'http://localhost:" + std::to_string(server_->port()) +
                              "/frame'; return true;");
    ASSERT_TRUE(started.ok());
    // The frame posts its report as its last step, so when this wait ends its own request event
    // has already been fired.
    ASSERT_TRUE(wait_for_js(window, "frameReports.length > 0"));
    auto report = run_js(window, "return frameReports[frameReports.length - 1];");
    ASSERT_TRUE(report.ok());
    // These are the strings that `typeof` yields, not missing values: neither the bridge object
    // nor the native message handler exists inside the frame. "blocked" means that reading the
    // parent's document threw, which confirms that the frame really is cross-origin.
    EXPECT_EQ(report.value()["bridge"], "undefined");
    EXPECT_EQ(report.value()["handlers"], "undefined");
    EXPECT_EQ(report.value()["parentDocument"], "blocked");

    // The frame's forged request went nowhere; the top document still works.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(handler_calls.load(), 0);
    {
      std::lock_guard lock(recorder.mutex);
      // The policy records a call before refusing it, so a request from the frame would leave a
      // localhost entry here even without reaching the handler. None being present shows that it
      // stopped before the access check.
      for (const auto& check : recorder.checks) EXPECT_EQ(check.page.find("localhost"), std::string::npos);
    }
    // Shows that the zero count above comes from the frame being kept out and not from a channel
    // that answers nobody.
    auto own = run_js(window, invoke_js("echo", "{}"));
    ASSERT_TRUE(own.ok());
    EXPECT_EQ(own.value()["ok"], true);
    EXPECT_EQ(handler_calls.load(), 1);
  });
}

// A page may rewrite itself with document.open() or a document.write()
// after load, which erases every listener on the document and the window, in
// every script world. Calls made afterwards are answered, and so is a call
// that was on its way when the page rewrote itself.
TEST_F(InvokeChannel, CallsAreAnsweredAfterThePageRewritesItself) {
  Recorder recorder;
  std::atomic<int> handler_calls{0};
  auto builder = shell::gtk::make_builder(0, nullptr);
  shell::App* running = nullptr;
  builder->set_command_handler([&](shell::App& /*app*/, shell::Invocation& call) {
    ++handler_calls;
    // Copied out as a string so that the worker thread owns its text and does not depend on
    // `call`, which is only a reference.
    const std::string arguments = call.arguments.text;
    if (call.command == "slow") {
      running->spawn([responder = call.responder, arguments]() mutable {
        // Long enough for the page to replace its document while this call is still unanswered.
        // The rewrite happens in the same script run that makes the call.
        std::this_thread::sleep_for(400ms);
        responder.resolve(arguments);
      });
      return true;
    }
    if (call.command != "echo") return false;
    call.responder.resolve(arguments);
    return true;
  });
  const std::string url = page("127.0.0.1", "/page");
  run_app(*builder, test_config(recorder.policy({"echo", "slow"})), [&](shell::gtk::ShellApp& app) {
    running = &app;
    auto window = open_and_wait(app, "main", url);
    ASSERT_TRUE(window);

    // A call still on its way while the page replaces its whole document.
    auto rewrite = run_js(window,
                          "window.slowAnswer = null;"
                          "window.__ZELVO_SHELL__.invoke('slow', {n: 1}).then("
                          "  (v) => { window.slowAnswer = {ok: true, v}; },"
                          "  (e) => { window.slowAnswer = {ok: false, e}; });"
                          "document.open();"
                          "document.write('<!doctype html><title>rewritten</title><p id=p>new</p>');"
                          "document.close();"
                          "return document.title;");
    ASSERT_TRUE(rewrite.ok()) << rewrite.error().message;
    ASSERT_EQ(rewrite.value(), "rewritten");
    EXPECT_TRUE(wait_for_js(window, "window.slowAnswer !== null"));
    auto slow = run_js(window, "return window.slowAnswer;");
    ASSERT_TRUE(slow.ok()) << slow.error().message;
    EXPECT_EQ(slow.value(), nlohmann::json::parse(R"({"ok": true, "v": {"n": 1}})"));

    // The bridge is the same frozen object, and a new call is answered.
    auto after_open = run_js(window,
                             "const shell = window.__ZELVO_SHELL__;"
                             "return { frozen: Object.isFrozen(shell),"
                             "  listed: Object.keys(window).includes('__ZELVO_SHELL__'),"
                             "  answer: await shell.invoke('echo', {after: 'open'}) };",
                             5s);
    ASSERT_TRUE(after_open.ok()) << after_open.error().message;
    EXPECT_EQ(after_open.value(),
              nlohmann::json::parse(R"({"frozen": true, "listed": false, "answer": {"after": "open"}})"));

    // document.write() after load opens the document implicitly.
    auto after_write = run_js(window,
                              "document.write('<!doctype html><title>written</title>');"
                              "document.close();"
                              "return { title: document.title,"
                              "  answer: await window.__ZELVO_SHELL__.invoke('echo', {after: 'write'}) };",
                              5s);
    ASSERT_TRUE(after_write.ok()) << after_write.error().message;
    EXPECT_EQ(after_write.value(),
              nlohmann::json::parse(R"({"title": "written", "answer": {"after": "write"}})"));
    // One "slow" and two "echo" calls. A call sent again because of the rewrite would raise this
    // number.
    EXPECT_EQ(handler_calls.load(), 3);

    // Every call still carried the page's own address: the policy judged
    // "slow" and "echo" once each, and the second "echo", from the same
    // address, took the kept verdict (another address would have been judged
    // anew).
    std::lock_guard lock(recorder.mutex);
    ASSERT_EQ(recorder.checks.size(), 2u);
    for (const auto& check : recorder.checks) EXPECT_EQ(check.page, url);
  });
}

// The bridge and the relay agree on their channel before any page script
// runs; a page that offers a node of its own later, the way they do, neither
// receives the calls nor confirms, and calls are answered as before.
TEST_F(InvokeChannel, APageCannotTakeOverTheChannel) {
  Recorder recorder;
  std::atomic<int> handler_calls{0};
  auto builder = shell::gtk::make_builder(0, nullptr);
  builder->set_command_handler([&](shell::App& /*app*/, shell::Invocation& call) {
    ++handler_calls;
    call.responder.resolve(call.arguments.text);
    return true;
  });
  run_app(*builder, test_config(recorder.policy({"echo"})), [&](shell::gtk::ShellApp& app) {
    auto window = open_and_wait(app, "main", page("127.0.0.1", "/page"));
    ASSERT_TRUE(window);
    // The page builds a comment node, listens on it for the channel's events, announces it with a
    // bubbling connect event and removes it again. An entry in `seen` would mean that the node was
    // accepted or given a call, or, for 'document', that a request was dispatched where page
    // listeners can see it.
    auto answer = run_js(window,
                         "const seen = [];"
                         "const offered = document.createComment('');"
                         "for (const type of ['zelvo-shell:connected', 'zelvo-shell:request', 'zelvo-shell:response'])"
                         "  offered.addEventListener(type, () => seen.push(type));"
                         "document.addEventListener('zelvo-shell:request', () => seen.push('document'));"
                         "document.appendChild(offered);"
                         "offered.dispatchEvent(new Event('zelvo-shell:connect', {bubbles: true}));"
                         "offered.remove();"
                         "const value = await window.__ZELVO_SHELL__.invoke('echo', {n: 2});"
                         "return { seen, value };",
                         5s);
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(answer.value(), nlohmann::json::parse(R"({"seen": [], "value": {"n": 2}})"));
    // One call from the page leads to one handler run, so offering the second node did not cause
    // the request to be delivered twice.
    EXPECT_EQ(handler_calls.load(), 1);
  });
}

TEST_F(InvokeChannel, TheBridgeObjectCannotBeReplaced) {
  Recorder recorder;
  auto builder = shell::gtk::make_builder(0, nullptr);
  // No command handler is set and the allowed list is empty, because the test inspects the bridge
  // object without invoking a command.
  run_app(*builder, test_config(recorder.policy({})), [&](shell::gtk::ShellApp& app) {
    auto window = open_and_wait(app, "main", page("127.0.0.1", "/page"));
    ASSERT_TRUE(window);
    // Writing to a read-only property throws in strict mode and is silently ignored otherwise. The
    // empty catch blocks accept both, and the test judges by what is left: the same object, with
    // `invoke` still a function.
    auto answer = run_js(window,
                         "const before = window.__ZELVO_SHELL__;"
                         "try { window.__ZELVO_SHELL__ = {}; } catch (e) {}"
                         "try { before.invoke = null; } catch (e) {}"
                         "return {"
                         "  same: window.__ZELVO_SHELL__ === before,"
                         "  invoke: typeof before.invoke,"
                         "  frozen: Object.isFrozen(before),"
                         "  listed: Object.keys(window).includes('__ZELVO_SHELL__'),"
                         "};");
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(answer.value(),
              nlohmann::json::parse(R"({"same": true, "invoke": "function", "frozen": true, "listed": false})"));
  });
}

// A page that fires calls without waiting has only a few on their way to
// native code at once; the rest wait in the relay and go, in order, as
// answers come back, and every call is answered.
TEST_F(InvokeChannel, APageFloodReachesNativeCodeAFewCallsAtATime) {
  Recorder recorder;
  std::mutex mutex;
  // Pairs the number a call carried with its responder. Holding the responder keeps the call
  // unanswered, which is how the test fills up the relay's allowance.
  std::vector<std::pair<int, shell::Responder>> kept;
  auto builder = shell::gtk::make_builder(0, nullptr);
  builder->set_command_handler([&](shell::App&, shell::Invocation& call) {
    auto arguments = nlohmann::json::parse(call.arguments.text);
    std::lock_guard lock(mutex);
    kept.emplace_back(arguments["i"].get<int>(), call.responder);
    return true;
  });
  // Locks for itself, so it must be called without `mutex` held.
  auto held = [&] {
    std::lock_guard lock(mutex);
    return kept.size();
  };
  run_app(*builder, test_config(recorder.policy({"held"})), [&](shell::gtk::ShellApp& app) {
    auto window = open_and_wait(app, "main", page("127.0.0.1", "/page"));
    ASSERT_TRUE(window);
    constexpr int kCalls = 200;
    // Fires 200 calls in one go without awaiting them. Rejections are stored as 'error ...'
    // strings, so a failed call still fills a place in `flood` and then fails the comparison with
    // its number at the end.
    auto fired = run_js(window, "window.flood = []; for (let i = 0; i < " + std::to_string(kCalls) +
                                    "; i++) window.__ZELVO_SHELL__.invoke('held', {i})"
                                    ".then((v) => flood.push(v), (e) => flood.push('error ' + e)); return 'fired';");
    ASSERT_TRUE(fired.ok()) << fired.error().message;
    // Waits with >= so that a surplus ends the wait and is reported by the exact comparison below,
    // instead of running into a timeout.
    ASSERT_TRUE(wait_until([&] { return held() >= 16; }));
    // Nothing more arrives while the first ones are unanswered.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(held(), 16u);

    std::vector<int> order;
    // Each poll takes what has arrived, answers it and thereby makes room for more. The first
    // batch holds calls 0 to 15; with at most 16 at a time, 200 calls need at least 13 rounds,
    // hence the longer limit.
    ASSERT_TRUE(wait_until(
        [&] {
          std::vector<std::pair<int, shell::Responder>> batch;
          {
            std::lock_guard lock(mutex);
            // Swapping empties the shared vector in one step, so the answers are sent without the
            // lock. The handler needs the same lock to store the calls that those answers let
            // through.
            batch.swap(kept);
          }
          // A batch holds calls that are not yet answered, so its size can never exceed the number
          // allowed on their way at once.
          EXPECT_LE(batch.size(), 16u);
          for (auto& [i, responder] : batch) {
            order.push_back(i);
            // The number's text is valid JSON, so the page receives a number: call 17 is answered
            // with 17.
            responder.resolve(std::to_string(i));
          }
          return order.size() == kCalls;
        },
        20s));
    // Indexing is in range because the wait above succeeds only when `order` holds exactly kCalls
    // entries.
    for (int i = 0; i < kCalls; ++i) ASSERT_EQ(order[i], i) << "the calls reached native code out of order";
    // All calls have been answered by now, but the last answers may still be on their way to the
    // page, so the list is read only once it is full.
    ASSERT_TRUE(wait_for_js(window, "window.flood.length === " + std::to_string(kCalls)));
    auto answers = run_js(window, "return window.flood;");
    ASSERT_TRUE(answers.ok()) << answers.error().message;
    // Element i must equal i, which checks that each answer went to its own call and that the
    // answers settled in the order of the calls.
    for (int i = 0; i < kCalls; ++i) EXPECT_EQ(answers.value()[i], i);
  });
}

}  // namespace
}  // namespace zelvo::testing
