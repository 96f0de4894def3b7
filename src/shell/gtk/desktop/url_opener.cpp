#include "shell/gtk/desktop/url_opener.h"

#include <gio/gio.h>

#include <chrono>
#include <string>
#include <utility>

#include "shell/gtk/desktop/user_launch.h"
#include "shell/gtk/glib/handle.h"

namespace zelvo::shell::gtk {
namespace {

struct PendingLaunch {
  std::weak_ptr<int> opener_alive;
  std::function<void(Status)> done;
};

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingLaunch> pending(static_cast<PendingLaunch*>(data));
  GErrorPtr error;
  const bool launched = g_app_info_launch_default_for_uri_finish(result, error.out());
  if (pending->opener_alive.expired() || !pending->done) return;
  if (launched) {
    pending->done({});
  } else {
    pending->done(make_error(error ? error.message() : "the URL could not be opened"));
  }
}

}  // namespace

GioUrlOpener::GioUrlOpener() : alive_(std::make_shared<int>(0)) {}

GioUrlOpener::~GioUrlOpener() = default;

void GioUrlOpener::open(std::string url, std::string_view source, std::function<void(Status)> done) {
  auto answer = [&done](Status status) {
    if (done) done(std::move(status));
  };
  // GIO takes a NUL-terminated string; a URL with an embedded NUL would be cut
  // short silently, so refuse it instead of opening something else.
  if (url.find('\0') != std::string::npos) return answer(make_error("the URL contains a NUL character"));
  if (!limiter_.admit(source, PerWindowRateLimit::Clock::now()))
    return answer(make_error(std::string(kLaunchRefusedMessage)));
  // The lookup of the handler and the start of its process happen in GIO's
  // own time; the answer comes back to the main loop. The handler gets the
  // token of the user's latest action, so that a running browser or viewer
  // comes forward with the page instead of only saying that it is ready.
  auto* pending = new PendingLaunch{alive_, std::move(done)};
  GObjectPtr<GAppLaunchContext> context = user_launch_context();
  g_app_info_launch_default_for_uri_async(url.c_str(), context.get(), nullptr, &on_launched, pending);
}

}  // namespace zelvo::shell::gtk
