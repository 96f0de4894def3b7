#pragma once

// The title of a window that names the origin of its page (a popup's; see
// shell/window/origin_title.h): "<page title> — <origin>", kept true as the
// page changes. The origin of a committed page is read from its address. An
// about:blank or srcdoc document has its creator's origin, which its address
// does not tell, and a popup's first document may be written by its opener
// while the address already names the page being loaded: such a document is
// asked for its origin itself, in a script world of the shell's that page
// script cannot reach. Until the origin is known the title says "…" in its
// place. Main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <vector>

#include "shell/gtk/glib/handle.h"
#include "shell/gtk/glib/signal_connection.h"

namespace zelvo::shell::gtk {

class OriginTitle {
 public:
  // Titles `window` after the page in `view`; `fallback` stands for a page
  // without a title of its own.
  OriginTitle(GtkWindow* window, WebKitWebView* view, std::string fallback);
  ~OriginTitle();
  OriginTitle(const OriginTitle&) = delete;
  OriginTitle& operator=(const OriginTitle&) = delete;

  // The page's title changed (an empty one stands for none).
  void set_page_title(std::string_view title);
  // The origin named now, or "…" while it is not known.
  const std::string& origin() const { return origin_; }

 private:
  static void on_ready_to_show(WebKitWebView*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_origin_read(GObject* view, GAsyncResult* result, gpointer self);
  enum class AddressTells { No, Yes };
  void follow_page(AddressTells address_tells);
  void show();

  GtkWindow* window_;
  WebKitWebView* view_;
  std::string fallback_;
  std::string page_title_;
  std::string origin_;
  // The address whose document is being asked for its origin.
  std::string asked_address_;
  GObjectPtr<GCancellable> asking_;
  std::vector<SignalConnection> connections_;
};

}  // namespace zelvo::shell::gtk
