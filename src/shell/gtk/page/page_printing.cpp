#include "shell/gtk/page/page_printing.h"

#include <string>
#include <utility>

#include "shell/gtk/glib/handle.h"
#include "shell/gtk/window/web_window.h"
#include "shell/invoke/invoke_route.h"

namespace zelvo::shell::gtk {

PagePrinting::PagePrinting(WebWindow& window, WebKitWebView* view, WebKitUserContentManager* content,
                           AccessPolicy policy)
    : window_(window),
      policy_(std::move(policy)),
      reports_(content, kPrintReports,
               [this](const std::vector<std::string_view>& lines) { receive(lines); }),
      print_connection_(view, "print", G_CALLBACK(&PagePrinting::on_print), this) {}

void PagePrinting::print_page() {
  WebKitWebView* view = window_.web_view();
  if (!view) return;
  GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(view));
  webkit_print_operation_run_dialog(operation.get(), window_.gtk_window());
}

bool PagePrinting::may_print(std::string_view origin) const {
  // An origin is judged as the address of its root: what the access lists
  // name is the site, and a document's own address may be "about:blank" or
  // "about:srcdoc" in a frame that a page of the site filled itself.
  return invoke_allowed(policy_, kPrintCommand, window_.label(), std::string(origin) + "/");
}

void PagePrinting::receive(const std::vector<std::string_view>& lines) {
  // "print" and the document's origin.
  if (lines.size() != 2 || lines[0] != "print") return;
  report_ = Report{may_print(lines[1]), Clock::now()};
}

gboolean PagePrinting::on_print(WebKitWebView*, WebKitPrintOperation*, gpointer data) {
  auto* self = static_cast<PagePrinting*>(data);
  // The report that went just before is this request's; one report serves
  // one request at most.
  const std::optional<Report> report = std::exchange(self->report_, std::nullopt);
  const bool allowed = report && report->allowed && Clock::now() - report->at <= kReportLifetime;
  // FALSE: the engine runs its print dialog for the document that asked.
  return allowed ? FALSE : TRUE;
}

}  // namespace zelvo::shell::gtk
