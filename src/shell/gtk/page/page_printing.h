#pragma once

// Printing a window's page. The shell's print command opens GTK's print
// dialog after it has passed the access check; the shell's bridge makes the
// top-level page's window.print() that command. A print the engine asks for
// itself (a frame's window.print(), or the page's own through a copy of the
// function the bridge did not replace) is refused: the engine does not say
// which frame asked, and only the top-level page's call is checked. Main
// thread only.

#include <webkit2/webkit2.h>

#include "shell/gtk/glib/signal_connection.h"

namespace zelvo::shell::gtk {

class WebWindow;

class PagePrinting {
 public:
  PagePrinting(WebWindow& window, WebKitWebView* view);
  PagePrinting(const PagePrinting&) = delete;
  PagePrinting& operator=(const PagePrinting&) = delete;

  // Opens the print dialog for the page; it runs a loop of its own until the
  // user closes it.
  void print_page();

 private:
  static gboolean on_print(WebKitWebView* view, WebKitPrintOperation*, gpointer self);

  WebWindow& window_;
  SignalConnection print_connection_;
};

}  // namespace zelvo::shell::gtk
