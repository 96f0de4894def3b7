// Camera and microphone requests reach the window's media-permission hook,
// which alone decides them: granted pages get a stream from the engine's mock
// devices, refused pages and windows without the hook get NotAllowedError.

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <mutex>
#include <string>
#include <vector>

#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/window/web_window.h"
#include "shell_harness.h"

namespace zelvo::testing {
namespace {

// Asks for both kinds of device and answers what the page got: "granted"
// with the stream's track kinds, or the error's name.
constexpr const char* kAskForCameraAndMicrophone = R"js(
  try {
    const stream = await navigator.mediaDevices.getUserMedia({audio: true, video: true});
    const kinds = stream.getTracks().map(track => track.kind).sort().join(",");
    stream.getTracks().forEach(track => track.stop());
    return "granted:" + kinds;
  } catch (error) {
    return error.name;
  }
)js";

// The engine's fake capture devices stand in for real hardware, which the
// test machine lacks; they only answer once permission is granted.
void use_mock_capture_devices(shell::gtk::ShellApp& app, const shell::WindowHandle& window) {
  auto* native = dynamic_cast<shell::gtk::WebWindow*>(window.get());
  on_main_thread(app, [&] {
    webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(native->web_view()), TRUE);
  });
}

// Capture is offered to secure contexts only, so the page is given an https
// address of its own without a server: the document is loaded as text with
// that address as its base, which is also the URL the hook is asked about.
constexpr const char* kCallPage = "https://zelvo.test/call";

void load_call_page(shell::gtk::ShellApp& app, const shell::WindowHandle& window) {
  auto* native = dynamic_cast<shell::gtk::WebWindow*>(window.get());
  on_main_thread(app, [&] {
    webkit_web_view_load_html(native->web_view(), "<!doctype html><title>call</title><p>call</p>", kCallPage);
  });
}

TEST(MediaPermission, TheHookAloneDecidesCameraAndMicrophoneRequests) {
  const std::string page = kCallPage;
  std::mutex mutex;
  std::vector<std::string> asked;
  auto builder = shell::gtk::make_builder(0, nullptr);
  run_app(*builder, test_config(nullptr), [&](shell::gtk::ShellApp& app) {
    struct Case {
      const char* label;
      bool has_hook;
      bool hook_answer;
      std::string expected;
    };
    const Case cases[] = {
        {"granting", true, true, "granted:audio,video"},
        {"refusing", true, false, "NotAllowedError"},
        {"hookless", false, false, "NotAllowedError"},
    };
    for (const auto& entry : cases) {
      SCOPED_TRACE(entry.label);
      shell::WindowDescription description;
      description.label = entry.label;
      // No first page: the page is loaded below, once the engine's mock
      // devices are on.
      if (entry.has_hook) {
        description.on_media_permission = [&mutex, &asked, answer = entry.hook_answer](const url::URL& target) {
          std::lock_guard lock(mutex);
          asked.push_back(target.href());
          return answer;
        };
      }
      auto window = app.create_window(description);
      ASSERT_TRUE(window.ok()) << window.error().message;
      use_mock_capture_devices(app, window.value());
      load_call_page(app, window.value());
      ASSERT_TRUE(wait_for_js(window.value(), "document.readyState === 'complete' && document.title === 'call'"));
      auto answer = run_js(window.value(), kAskForCameraAndMicrophone);
      ASSERT_TRUE(answer.ok()) << answer.error().message;
      EXPECT_EQ(answer.value(), entry.expected);
    }
    // Each window with a hook asked it once, naming its top-level page.
    std::lock_guard lock(mutex);
    EXPECT_EQ(asked, (std::vector<std::string>{page, page}));
  });
}

}  // namespace
}  // namespace zelvo::testing
