/*
 * Opens the print dialog for a window's page when the shell calls for it, and asks the window's
 * page_may() whether a print request signalled by the view may go ahead.
 */
#include "shell/gtk/page_printing.h"

#include "shell/app.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/web_window.h"

namespace zelvo::shell::gtk {

PagePrinting::PagePrinting(WebWindow& window, WebKitWebView* view)
    : window_(window), print_connection_(view, "print", G_CALLBACK(&PagePrinting::on_print), this) {}

void PagePrinting::print_page() {
  WebKitWebView* view = window_.web_view();
  if (!view) return;
  GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(view));
  webkit_print_operation_run_dialog(operation.get(), window_.gtk_window());
}

gboolean PagePrinting::on_print(WebKitWebView* view, WebKitPrintOperation*, gpointer self) {
  auto* printing = static_cast<PagePrinting*>(self);
  const char* uri = webkit_web_view_get_uri(view);
  // TRUE stops the engine's own print dialog: the page may not print.
  if (!printing->window_.page_may(kPrintCommand, uri ? uri : "")) return TRUE;
  // FALSE lets the signal go on to the engine's default handling, which shows the print dialog.
  return FALSE;
}

}  // namespace zelvo::shell::gtk
