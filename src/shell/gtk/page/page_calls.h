#pragma once

// What the documents of a window report of their own print and capture
// calls. The engine's print request and its camera, microphone and screen
// requests name no document; so every document of a window tells the shell,
// from an isolated world that page script cannot reach, its own origin when
// it prints or calls for a capture device (src/scripts/page_calls.js in the
// page's world, src/scripts/page_calls_relay.js in the isolated one). The
// reports reach two handlers in that world: printing's (PagePrinting) and
// capture's (MediaPermissions). Main thread only.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/gtk/glib/signal_connection.h"

namespace zelvo::shell::gtk {

inline constexpr const char* kPageCallsWorld = "zelvo-page-calls";
inline constexpr const char* kPrintReports = "zelvoPagePrint";
inline constexpr const char* kCaptureReports = "zelvoPageCapture";

// The longest report taken, in bytes: a few short lines and an origin.
inline constexpr size_t kMaxPageCallReport = 1024;

// Adds both scripts to `content`, in every frame. A popup's page runs its
// opener's scripts and posts to its opener's handlers; there they stand aside,
// so that each window hears its own documents only.
void add_page_call_scripts(WebKitUserContentManager* content);

// One of the isolated world's handlers, registered while this lives.
class PageCallReports {
 public:
  // `receive` gets each report as its lines. Reports that are not text or
  // longer than kMaxPageCallReport are dropped. The relay gets no answer.
  using Receiver = std::function<void(const std::vector<std::string_view>& lines)>;

  PageCallReports(WebKitUserContentManager* content, const char* name, Receiver receive);
  ~PageCallReports();
  PageCallReports(const PageCallReports&) = delete;
  PageCallReports& operator=(const PageCallReports&) = delete;

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self);

  WebKitUserContentManager* content_;
  std::string name_;
  Receiver receive_;
  SignalConnection connection_;
};

}  // namespace zelvo::shell::gtk
