#pragma once

// One WebKitWebView in a window, driven synchronously from a test: install
// user scripts, load a page, run an async JavaScript function in it and get
// its JSON result. Every wait spins the default main context with a timeout,
// so a page that never answers fails the test instead of hanging it.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "shell/gtk/glib/handle.h"
#include "shell/gtk/glib/signal_connection.h"
#include "shell/gtk/glib/webkit_handles.h"

namespace zelvo::testing {

enum class Frames { TopOnly, All };

struct UserScript {
  std::string source;
  Frames frames = Frames::TopOnly;
};

class EnginePage {
 public:
  EnginePage();
  ~EnginePage();
  EnginePage(const EnginePage&) = delete;
  EnginePage& operator=(const EnginePage&) = delete;

  // Replaces the document-start user scripts, in order; they apply from the
  // next page load on.
  void set_user_scripts(const std::vector<UserScript>& scripts);

  // Loads html as if it came from base_uri (which gives the page its origin)
  // and waits until the load finishes.
  Status load_html(std::string_view html, std::string_view base_uri);
  Status load_uri(std::string_view uri);

  // Runs body as the body of an async function in the page's main world and
  // answers the JSON form of what it returns (or resolves to).
  Result<nlohmann::json> run(std::string_view body);

 private:
  Status wait_for_load();

  shell::gtk::GObjectPtr<GtkWidget> window_;
  WebKitWebView* web_view_ = nullptr;  // owned by window_
  WebKitUserContentManager* content_ = nullptr;  // owned by web_view_
  shell::gtk::SignalConnection load_changed_;
  shell::gtk::SignalConnection load_failed_;
  bool load_finished_ = false;
  std::string load_error_;
};

// Spins the default main context until done() holds or timeout passes.
bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);

}  // namespace zelvo::testing
