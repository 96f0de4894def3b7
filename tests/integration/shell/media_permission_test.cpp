// Camera and microphone requests in the real engine, with its stand-in
// devices: the shell names the document that asks, the window's hook says
// whether it may be asked about, the user answers a question naming that
// document's origin ("Permitir" / "Bloquear") and the answer holds for the
// run. A frame of another site asks only where its page gave it the device,
// and is then asked about by its own origin, every time; a request that no
// document reported is refused without a question.

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "local_http_server.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/window/web_window.h"
#include "shell_harness.h"

namespace zelvo::testing {
namespace {

using namespace std::chrono_literals;

// Asks for the devices and answers what the page got: "granted" and the
// stream's track kinds, or the error's name.
constexpr const char* kAsk = R"js(
  async function ask(constraints) {
    try {
      const stream = await navigator.mediaDevices.getUserMedia(constraints);
      const kinds = stream.getTracks().map((track) => track.kind).sort().join(',');
      stream.getTracks().forEach((track) => track.stop());
      return 'granted:' + kinds;
    } catch (error) {
      return error.name;
    }
  }
)js";

// A frame that asks when its parent says so, and tells its parent what it got.
const std::string kFrame = std::string("<!doctype html><title>quadro</title><script>") + kAsk + R"js(
  const who = new URLSearchParams(location.search).get('who');
  addEventListener('message', async (event) => {
    let answer;
    if (event.data === 'camera') {
      answer = await ask({ video: true });
    } else if (event.data === 'unreported') {
      // The engine's own getUserMedia, taken from a frame's first, empty
      // document, which runs none of the shell's scripts yet.
      const empty = document.createElement('iframe');
      empty.src = '/frame?who=vazio';
      document.body.append(empty);
      const native = empty.contentWindow.MediaDevices.prototype.getUserMedia;
      try {
        const stream = await native.call(navigator.mediaDevices, { video: true });
        stream.getTracks().forEach((track) => track.stop());
        answer = 'granted:video';
      } catch (error) {
        answer = error.name;
      }
    }
    parent.postMessage({ who, answer }, '*');
  });
</script>)js";

// The top-level page: a frame of its own origin, and two of another site
// (localhost is not 127.0.0.1's site), one given the camera and the
// microphone, one not.
const std::string kTop = std::string("<!doctype html><title>top</title><body><script>") + kAsk + R"js(
  window.reports = [];
  window.framesLoaded = 0;
  addEventListener('message', (event) => reports.push(event.data));
  const embedded = [['own', '127.0.0.1', null], ['given', 'localhost', 'camera; microphone'], ['not-given', 'localhost', null]];
  for (const [id, host, allow] of embedded) {
    const frame = document.createElement('iframe');
    frame.id = id;
    if (allow) frame.allow = allow;
    frame.src = 'http://' + host + ':' + location.port + '/frame?who=' + id;
    frame.addEventListener('load', () => framesLoaded++, { once: true });
    document.body.append(frame);
  }
</script>)js";

constexpr const char* kCall = "<!doctype html><title>call</title><p>call</p>";

// Answers the shell's questions on the main thread, in order, and keeps
// their texts. Without an answer left, a question stays open.
struct Questions {
  std::mutex mutex;
  std::vector<std::string> asked;
  std::deque<gint> answers;
  GtkWidget* open = nullptr;

  void will_answer(std::initializer_list<gint> responses) {
    std::lock_guard lock(mutex);
    answers.insert(answers.end(), responses);
  }
  std::vector<std::string> texts() {
    std::lock_guard lock(mutex);
    return asked;
  }

  static gboolean answer(gpointer data) {
    auto* self = static_cast<Questions*>(data);
    std::lock_guard lock(self->mutex);
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
      if (!GTK_IS_MESSAGE_DIALOG(item->data) || !gtk_widget_get_visible(GTK_WIDGET(item->data))) continue;
      if (item->data != self->open) {
        self->open = GTK_WIDGET(item->data);
        gchar* text = nullptr;
        g_object_get(item->data, "text", &text, nullptr);
        self->asked.push_back(text ? text : "");
        g_free(text);
      }
      if (self->answers.empty()) continue;
      const gint response = self->answers.front();
      self->answers.pop_front();
      self->open = nullptr;
      gtk_dialog_response(GTK_DIALOG(item->data), response);
    }
    g_list_free(windows);
    return G_SOURCE_CONTINUE;
  }
};

class MediaPermission : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = LocalHttpServer::start({{"/top", kTop}, {"/frame", kFrame}, {"/call", kCall}});
    ASSERT_TRUE(server.ok()) << server.error().message;
    server_ = std::move(server).value();
  }

  std::string address(const std::string& host, const std::string& path) const {
    return "http://" + host + ":" + std::to_string(server_->port()) + path;
  }

  // The hook of the test's windows: pages of 127.0.0.1 may ask, for
  // themselves or for a frame of any web origin.
  shell::MediaPermissionHook hook() {
    const std::string site = address("127.0.0.1", "");
    return [this, site](const shell::MediaRequest& request) {
      std::lock_guard lock(mutex_);
      hooked_.push_back(request.requester.serialize());
      return request.page.origin().serialize() == site && !request.requester.is_opaque();
    };
  }

  shell::WindowHandle open(shell::gtk::ShellApp& app, const std::string& label, const std::string& page,
                           bool with_hook = true) {
    shell::WindowDescription description;
    description.label = label;
    if (with_hook) description.on_media_permission = hook();
    auto window = app.create_window(description);
    EXPECT_TRUE(window.ok()) << window.error().message;
    if (!window.ok()) return nullptr;
    auto* native = dynamic_cast<shell::gtk::WebWindow*>(window.value().get());
    on_main_thread(app, [&] {
      webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(native->web_view()), TRUE);
      webkit_web_view_load_uri(native->web_view(), page.c_str());
    });
    return window.value();
  }

  std::unique_ptr<LocalHttpServer> server_;
  std::mutex mutex_;
  std::vector<std::string> hooked_;
};

std::string asked(const shell::WindowHandle& window, const std::string& constraints) {
  auto answer = run_js(window, "return await ask(" + constraints + ");", 20s);
  return answer.ok() ? answer.value().get<std::string>() : answer.error().message;
}

std::string permission_state(const shell::WindowHandle& window, const std::string& name) {
  auto answer = run_js(window, "return (await navigator.permissions.query({ name: '" + name + "' })).state;");
  return answer.ok() ? answer.value().get<std::string>() : answer.error().message;
}

// What the frame `id` got when asked to do `what`.
std::string frame_asked(const shell::WindowHandle& window, const std::string& id, const std::string& what) {
  auto sent = run_js(window, "reports.length = 0; document.getElementById('" + id + "').contentWindow.postMessage('" +
                                 what + "', '*'); return true;");
  if (!sent.ok()) return sent.error().message;
  if (!wait_for_js(window, "reports.length > 0", 20s)) return "no report";
  auto report = run_js(window, "return reports[0].answer;");
  return report.ok() ? report.value().get<std::string>() : report.error().message;
}

bool loaded(const shell::WindowHandle& window);

// Loads `page` in the window again, as the shell does: the engine then
// forgets what it granted the old documents itself.
bool reload(const shell::WindowHandle& window, const std::string& page) {
  if (!run_js(window, "window.stale = true; return true;").ok()) return false;
  if (!window->navigate(*url::URL::parse(page)).ok()) return false;
  return loaded(window);
}

// Whether the top-level page and its three frames have loaded.
bool loaded(const shell::WindowHandle& window) {
  if (wait_for_js(window, "!window.stale && document.readyState === 'complete' && document.title === 'top' &&"
                          " window.framesLoaded === 3"))
    return true;
  auto state = run_js(window, "return [location.href, document.readyState, document.title, window.framesLoaded];");
  ADD_FAILURE() << "the page has not loaded: " << (state.ok() ? state.value().dump() : state.error().message);
  return false;
}

TEST_F(MediaPermission, TheTopLevelPageIsAskedOnceAndTheAnswerHolds) {
  Questions questions;
  const std::string site = address("127.0.0.1", "");
  const std::string top = address("127.0.0.1", "/top");
  auto builder = shell::gtk::make_builder(0, nullptr);
  run_app(*builder, test_config(nullptr), [&](shell::gtk::ShellApp& app) {
    guint timer = 0;
    on_main_thread(app, [&] { timer = g_timeout_add(100, &Questions::answer, &questions); });
    auto window = open(app, "main", top);
    ASSERT_TRUE(window);
    ASSERT_TRUE(loaded(window));
    // No frame of another site has the devices here: the document that asks
    // is of the top-level page's origin.
    const char* without_given = "document.getElementById('given').remove(); return true;";
    ASSERT_TRUE(run_js(window, without_given).ok());

    EXPECT_EQ(permission_state(window, "camera"), "prompt");
    questions.will_answer({GTK_RESPONSE_ACCEPT});
    EXPECT_EQ(asked(window, "{ video: true, audio: true }"), "granted:audio,video");
    EXPECT_EQ(questions.texts(), std::vector<std::string>{site + " quer usar a câmera e o microfone"});
    EXPECT_EQ(permission_state(window, "camera"), "granted");
    EXPECT_EQ(permission_state(window, "microphone"), "granted");
    // Granted once: a new document is not asked, nor a frame of the same
    // origin, which is the same site asking.
    ASSERT_TRUE(reload(window, top));
    ASSERT_TRUE(run_js(window, without_given).ok());
    EXPECT_EQ(asked(window, "{ video: true }"), "granted:video");
    EXPECT_EQ(frame_asked(window, "own", "camera"), "granted:video");
    EXPECT_EQ(questions.texts().size(), 1u);

    // The pages of another site in a window of their own are never asked about.
    auto other = open(app, "other", address("localhost", "/call"));
    ASSERT_TRUE(wait_for_js(other, "document.readyState === 'complete' && document.title === 'call'"));
    ASSERT_TRUE(run_js(other, std::string(kAsk) + " window.ask = ask; return true;").ok());
    EXPECT_EQ(asked(other, "{ video: true }"), "NotAllowedError");
    EXPECT_EQ(permission_state(other, "camera"), "denied");
    // Nor in a window without the hook.
    auto hookless = open(app, "hookless", address("127.0.0.1", "/call"), false);
    ASSERT_TRUE(wait_for_js(hookless, "document.readyState === 'complete' && document.title === 'call'"));
    ASSERT_TRUE(run_js(hookless, std::string(kAsk) + " window.ask = ask; return true;").ok());
    EXPECT_EQ(asked(hookless, "{ video: true }"), "NotAllowedError");
    EXPECT_EQ(questions.texts().size(), 1u);
    on_main_thread(app, [&] { g_source_remove(timer); });
  }, 120s);
}

TEST_F(MediaPermission, BlockingOrClosingTheQuestionRefuses) {
  Questions questions;
  const std::string site = address("127.0.0.1", "");
  auto builder = shell::gtk::make_builder(0, nullptr);
  run_app(*builder, test_config(nullptr), [&](shell::gtk::ShellApp& app) {
    guint timer = 0;
    on_main_thread(app, [&] { timer = g_timeout_add(100, &Questions::answer, &questions); });
    auto window = open(app, "main", address("127.0.0.1", "/top"));
    ASSERT_TRUE(window);
    ASSERT_TRUE(loaded(window));
    ASSERT_TRUE(run_js(window, "document.getElementById('given').remove(); return true;").ok());

    // Closed without an answer: refused, nothing kept.
    questions.will_answer({GTK_RESPONSE_DELETE_EVENT});
    EXPECT_EQ(asked(window, "{ audio: true }"), "NotAllowedError");
    EXPECT_EQ(permission_state(window, "microphone"), "prompt");
    // Blocked: refused, and kept.
    questions.will_answer({GTK_RESPONSE_REJECT});
    EXPECT_EQ(asked(window, "{ video: true }"), "NotAllowedError");
    EXPECT_EQ(permission_state(window, "camera"), "denied");
    EXPECT_EQ(asked(window, "{ video: true, audio: true }"), "NotAllowedError");
    EXPECT_EQ(questions.texts(),
              (std::vector<std::string>{site + " quer usar o microfone", site + " quer usar a câmera"}));
    on_main_thread(app, [&] { g_source_remove(timer); });
  }, 120s);
}

TEST_F(MediaPermission, AFrameOfAnotherSiteIsAskedAboutByItsOwnOriginOnlyWhereItsPageGaveItTheDevice) {
  Questions questions;
  const std::string site = address("127.0.0.1", "");
  const std::string other_site = address("localhost", "");
  const std::string top = address("127.0.0.1", "/top");
  auto builder = shell::gtk::make_builder(0, nullptr);
  run_app(*builder, test_config(nullptr), [&](shell::gtk::ShellApp& app) {
    guint timer = 0;
    on_main_thread(app, [&] { timer = g_timeout_add(100, &Questions::answer, &questions); });
    auto window = open(app, "main", top);
    ASSERT_TRUE(window);
    ASSERT_TRUE(loaded(window));

    // Not given the camera: the engine refuses; nobody is asked.
    EXPECT_EQ(frame_asked(window, "not-given", "camera"), "NotAllowedError");
    // Given it, but through a function that reports nothing: the shell
    // cannot name the document that asks, and refuses without a question.
    EXPECT_EQ(frame_asked(window, "given", "unreported"), "NotAllowedError");
    EXPECT_TRUE(questions.texts().empty());

    // Given it and reported: the question names the frame's origin.
    ASSERT_TRUE(reload(window, top));
    questions.will_answer({GTK_RESPONSE_ACCEPT, GTK_RESPONSE_ACCEPT});
    EXPECT_EQ(frame_asked(window, "given", "camera"), "granted:video");
    EXPECT_EQ(asked(window, "{ video: true }"), "granted:video");
    // With such a frame in the page, a request is asked about whatever was
    // answered before, the page's own too: it could be the frame's.
    ASSERT_TRUE(reload(window, top));
    questions.will_answer({GTK_RESPONSE_ACCEPT, GTK_RESPONSE_REJECT});
    EXPECT_EQ(asked(window, "{ video: true }"), "granted:video");
    EXPECT_EQ(frame_asked(window, "given", "camera"), "NotAllowedError");
    // Blocked now: refused without a question.
    EXPECT_EQ(frame_asked(window, "given", "camera"), "NotAllowedError");
    EXPECT_EQ(questions.texts(),
              (std::vector<std::string>{other_site + " quer usar a câmera", site + " quer usar a câmera",
                                        site + " quer usar a câmera", other_site + " quer usar a câmera"}));
    on_main_thread(app, [&] { g_source_remove(timer); });
  }, 120s);
}

}  // namespace
}  // namespace zelvo::testing
