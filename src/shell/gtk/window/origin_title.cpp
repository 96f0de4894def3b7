#include "shell/gtk/window/origin_title.h"

#include <utility>

#include "shell/window/origin_title.h"

namespace zelvo::shell::gtk {

namespace {

// The shell's own world: page script cannot shadow self.origin there.
constexpr const char* kOriginWorld = "zelvo-window-title";
constexpr const char* kUnknownOrigin = "…";
constexpr const char* kBlankAddress = "about:blank";

}  // namespace

OriginTitle::OriginTitle(GtkWindow* window, WebKitWebView* view, std::string fallback)
    : window_(window), view_(view), fallback_(std::move(fallback)), origin_(kUnknownOrigin) {
  // The popup's first document exists once the engine says the window may
  // appear; every later one once it is committed.
  connections_.emplace_back(view, "ready-to-show", G_CALLBACK(&OriginTitle::on_ready_to_show), this);
  connections_.emplace_back(view, "load-changed", G_CALLBACK(&OriginTitle::on_load_changed), this);
  show();
}

OriginTitle::~OriginTitle() {
  if (asking_) g_cancellable_cancel(asking_.get());
}

void OriginTitle::set_page_title(std::string_view title) {
  page_title_ = title;
  show();
}

void OriginTitle::on_ready_to_show(WebKitWebView*, gpointer self) {
  // The address may already name the page being loaded while the document
  // is still the first one, which its opener may have written (and which
  // then stays): only the document itself is sure.
  static_cast<OriginTitle*>(self)->follow_page(AddressTells::No);
}

void OriginTitle::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // The committed document's address is its own.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<OriginTitle*>(self)->follow_page(AddressTells::Yes);
}

void OriginTitle::follow_page(AddressTells address_tells) {
  if (asking_) {
    g_cancellable_cancel(asking_.get());
    asking_.reset();
  }
  const char* uri = webkit_web_view_get_uri(view_);
  const std::string address = uri && *uri ? uri : kBlankAddress;
  if (auto origin = origin_of_address(address); origin && address_tells == AddressTells::Yes) {
    origin_ = *std::move(origin);
    show();
    return;
  }
  // A document that took its origin from its creator, or one whose address
  // is not sure: it is the one to ask, and nothing is claimed meanwhile.
  origin_ = kUnknownOrigin;
  show();
  // What stands for an opaque origin: the document's own address, which is
  // the first, blank one's unless the page was committed.
  asked_address_ = address_tells == AddressTells::Yes ? address : kBlankAddress;
  asking_ = GObjectPtr<GCancellable>(g_cancellable_new());
  webkit_web_view_evaluate_javascript(view_, "self.origin", -1, kOriginWorld, nullptr, asking_.get(),
                                      &OriginTitle::on_origin_read, this);
}

void OriginTitle::on_origin_read(GObject* view, GAsyncResult* result, gpointer self) {
  GErrorPtr error;
  GObjectPtr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error.out()));
  // A cancelled question belongs to a page that has moved on, or a window
  // that is gone: `self` may no longer exist.
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  auto* title = static_cast<OriginTitle*>(self);
  title->asking_.reset();
  GCharPtr told(value && jsc_value_is_string(value.get()) ? jsc_value_to_string(value.get()) : nullptr);
  title->origin_ = origin_told_by_page(told ? told.get() : "", title->asked_address_);
  title->show();
}

void OriginTitle::show() {
  const std::string text = title_with_origin(page_title_, fallback_, origin_);
  gtk_window_set_title(window_, text.c_str());
}

}  // namespace zelvo::shell::gtk
