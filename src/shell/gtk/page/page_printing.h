#pragma once

// Printing a window's documents, as the engine prints them, for the
// documents that the window's access policy lets use the print command.
//
// A document's window.print() reaches the engine through the relay of
// page_calls.h, which first reports the document's origin here; the engine's
// print request that follows names no document, so it is judged by that
// report. Reported by a document that the policy allows (the print command,
// this window's label, the document's origin), the engine opens its print
// dialog and prints that document, the top-level page or a frame of it;
// anything else (a document of another origin, a window that may not print, a
// request with no report before it) opens nothing and the page's
// window.print() returns.
//
// The shell's print command prints the window's top-level page after its own
// access check. Main thread only.

#include <webkit2/webkit2.h>

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/app.h"
#include "shell/gtk/glib/signal_connection.h"
#include "shell/gtk/page/page_calls.h"

namespace zelvo::shell::gtk {

class WebWindow;

class PagePrinting {
 public:
  // How long a document's report holds for the engine's request. The request
  // comes right after it, with nothing between them on the web process's one
  // connection, unless the engine puts the print off until the document has
  // loaded what it is loading.
  static constexpr std::chrono::seconds kReportLifetime{30};

  // `content` is the window's own content manager; `policy` is the
  // application's access policy.
  PagePrinting(WebWindow& window, WebKitWebView* view, WebKitUserContentManager* content, AccessPolicy policy);
  PagePrinting(const PagePrinting&) = delete;
  PagePrinting& operator=(const PagePrinting&) = delete;

  // Opens the print dialog for the window's top-level page; it runs a loop of
  // its own until the user closes it.
  void print_page();

 private:
  using Clock = std::chrono::steady_clock;
  struct Report {
    bool allowed = false;
    Clock::time_point at;
  };

  static gboolean on_print(WebKitWebView* view, WebKitPrintOperation*, gpointer self);
  void receive(const std::vector<std::string_view>& lines);
  // Whether a document of `origin` (as a page serializes it) may print in
  // this window.
  bool may_print(std::string_view origin) const;

  WebWindow& window_;
  AccessPolicy policy_;
  std::optional<Report> report_;
  PageCallReports reports_;
  SignalConnection print_connection_;
};

}  // namespace zelvo::shell::gtk
