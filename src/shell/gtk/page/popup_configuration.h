#pragma once

// The engine data that a page's new-window request carries on WebKitGTK: the
// web view that asked. A popup's view must be made related to it, or the
// engine refuses the view.

#include <webkit2/webkit2.h>

#include "shell/gtk/glib/handle.h"
#include "shell/window.h"

namespace zelvo::shell::gtk {

class PopupConfiguration final : public shell::WebViewConfiguration {
 public:
  explicit PopupConfiguration(WebKitWebView* opener) : opener_(GObjectPtr<WebKitWebView>::ref(opener)) {}
  WebKitWebView* opener() const { return opener_.get(); }

 private:
  GObjectPtr<WebKitWebView> opener_;
};

}  // namespace zelvo::shell::gtk
