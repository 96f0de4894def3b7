#include "engine_page.h"

#include <memory>
#include <utility>

namespace zelvo::testing {
namespace {

using shell::gtk::GCharPtr;
using shell::gtk::GErrorPtr;
using shell::gtk::GObjectPtr;
using shell::gtk::SignalConnection;

constexpr std::chrono::seconds kLoadTimeout{20};
constexpr std::chrono::seconds kRunTimeout{10};

// Where an async engine call leaves its answer for the waiting test.
struct Pending {
  bool done = false;
  GObjectPtr<GObject> result;  // the GAsyncResult
};

// The callback owns one share of the answer slot, so an answer that comes
// after the test gave up still has somewhere to go.
void store_result(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<Pending>> share(static_cast<std::shared_ptr<Pending>*>(data));
  (*share)->result = GObjectPtr<GObject>::ref(G_OBJECT(result));
  (*share)->done = true;
}

}  // namespace

bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    // Block briefly, so an idle page does not burn the shared CPU.
    if (!g_main_context_pending(nullptr)) {
      g_usleep(1000);
    }
    g_main_context_iteration(nullptr, FALSE);
  }
  return true;
}

EnginePage::EnginePage() {
  window_ = GObjectPtr<GtkWidget>::ref(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_default_size(GTK_WINDOW(window_.get()), 800, 600);
  web_view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
  content_ = webkit_web_view_get_user_content_manager(web_view_);
  gtk_container_add(GTK_CONTAINER(window_.get()), GTK_WIDGET(web_view_));

  load_changed_ = SignalConnection(
      web_view_, "load-changed",
      G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
        if (event == WEBKIT_LOAD_FINISHED) static_cast<EnginePage*>(self)->load_finished_ = true;
      }),
      this);
  load_failed_ = SignalConnection(
      web_view_, "load-failed",
      G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) -> gboolean {
        static_cast<EnginePage*>(self)->load_error_ = std::string(uri) + ": " + error->message;
        return FALSE;
      }),
      this);
  gtk_widget_show_all(window_.get());
}

EnginePage::~EnginePage() {
  load_changed_.disconnect();
  load_failed_.disconnect();
  gtk_widget_destroy(window_.get());
}

void EnginePage::set_user_scripts(const std::vector<UserScript>& scripts) {
  webkit_user_content_manager_remove_all_scripts(content_);
  for (const UserScript& script : scripts) {
    const auto frames = script.frames == Frames::All ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES
                                                     : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
    shell::gtk::UserScriptPtr user_script(webkit_user_script_new(
        script.source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(content_, user_script.get());
  }
}

Status EnginePage::load_html(std::string_view html, std::string_view base_uri) {
  load_finished_ = false;
  load_error_.clear();
  webkit_web_view_load_html(web_view_, std::string(html).c_str(), std::string(base_uri).c_str());
  return wait_for_load();
}

Status EnginePage::load_uri(std::string_view uri) {
  load_finished_ = false;
  load_error_.clear();
  webkit_web_view_load_uri(web_view_, std::string(uri).c_str());
  return wait_for_load();
}

Status EnginePage::wait_for_load() {
  if (!spin_until([this] { return load_finished_; }, kLoadTimeout)) {
    return make_error("the page did not finish loading");
  }
  if (!load_error_.empty()) {
    return make_error("the page failed to load: " + load_error_);
  }
  return {};
}

Result<nlohmann::json> EnginePage::run(std::string_view body) {
  // The result crosses as JSON text, which keeps null, numbers and nested
  // objects exactly as the page saw them.
  const std::string function =
      "return JSON.stringify(await (async () => {\n" + std::string(body) + "\n})() ?? null);";
  auto pending = std::make_shared<Pending>();
  webkit_web_view_call_async_javascript_function(web_view_, function.c_str(), -1, nullptr, nullptr, nullptr,
                                                 nullptr, store_result, new std::shared_ptr<Pending>(pending));
  if (!spin_until([&pending] { return pending->done; }, kRunTimeout)) {
    return make_error("the page script did not answer in time");
  }
  GErrorPtr error;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
      web_view_, G_ASYNC_RESULT(pending->result.get()), error.out());
  if (value == nullptr) {
    return make_error("the page script failed: " + error.message());
  }
  GObjectPtr<JSCValue> owned(value);
  GCharPtr text(jsc_value_to_string(value));
  nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) {
    return make_error("the page script answered no JSON: " + text.str());
  }
  return parsed;
}

}  // namespace zelvo::testing
