#include "shell/gtk/page/page_printing.h"

#include "shell/gtk/glib/handle.h"
#include "shell/gtk/window/web_window.h"

namespace zelvo::shell::gtk {

PagePrinting::PagePrinting(WebWindow& window, WebKitWebView* view)
    : window_(window), print_connection_(view, "print", G_CALLBACK(&PagePrinting::on_print), this) {}

void PagePrinting::print_page() {
  WebKitWebView* view = window_.web_view();
  if (!view) return;
  GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(view));
  webkit_print_operation_run_dialog(operation.get(), window_.gtk_window());
}

gboolean PagePrinting::on_print(WebKitWebView*, WebKitPrintOperation*, gpointer) {
  // TRUE stops the engine's own print dialog. The engine does not say which
  // frame asked, and a frame of another site must not print: a page prints
  // through the shell's print command, which its window.print() calls.
  return TRUE;
}

}  // namespace zelvo::shell::gtk
