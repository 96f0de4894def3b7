#include "shell/gtk/window/window_full_screen.h"

#include <utility>

namespace zelvo::shell::gtk {

namespace {

// An isolated world: the page cannot replace document.exitFullscreen or the
// fullscreenElement getters there.
constexpr const char* kFullScreenWorld = "zelvo-full-screen";

// Whose element holds full screen, asked of the top-level document: true for
// an element of the page or of a frame of its own origin (whose document it
// can reach), false for one inside a frame of another origin (the frame's
// element holds full screen in this document, its document is out of
// reach). The engine has made the element full screen in the documents by
// the time it asks the window; should the answer not be there yet, the first
// change is waited for.
constexpr const char* kWhoseElement = R"JS(
const own = () => {
  let doc = document;
  for (let depth = 0; depth < 64; depth++) {
    const element = doc.fullscreenElement;
    if (!element) return depth === 0 ? null : true;
    if (!('contentDocument' in element)) return true;
    const inner = element.contentDocument;
    if (!inner) return false;
    doc = inner;
  }
  return false;
};
const now = own();
if (now !== null) return now;
return await new Promise((resolve) => {
  const answer = () => {
    clearTimeout(timer);
    document.removeEventListener('fullscreenchange', answer, true);
    resolve(own() === true);
  };
  const timer = setTimeout(answer, 1000);
  document.addEventListener('fullscreenchange', answer, true);
});
)JS";

}  // namespace

bool is_full_screen(GtkWindow* window) {
  GdkWindow* surface = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
  return surface != nullptr && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

WindowFullScreen::WindowFullScreen(GtkWindow* window, WebKitWebView* view, ChoiceListener on_choice)
    : window_(window), view_(view), on_choice_(std::move(on_choice)) {
  connections_.emplace_back(view, "enter-fullscreen", G_CALLBACK(&WindowFullScreen::on_enter), this);
  connections_.emplace_back(view, "leave-fullscreen", G_CALLBACK(&WindowFullScreen::on_leave), this);
  connections_.emplace_back(window, "window-state-event", G_CALLBACK(&WindowFullScreen::on_window_state), this);
  connections_.emplace_back(view, "web-process-terminated", G_CALLBACK(&WindowFullScreen::on_page_gone), this);
}

WindowFullScreen::~WindowFullScreen() {
  // An answer still on its way finds nobody.
  if (reading_) g_cancellable_cancel(reading_.get());
}

void WindowFullScreen::toggle() {
  if (element_holds_) {
    leave_element();
  } else if (is_full_screen(window_)) {
    gtk_window_unfullscreen(window_);
  } else {
    gtk_window_fullscreen(window_);
  }
}

void WindowFullScreen::leave_element() {
  webkit_web_view_evaluate_javascript(view_, "document.exitFullscreen().catch(() => {}); undefined", -1,
                                      kFullScreenWorld, nullptr, nullptr, nullptr, nullptr);
}

gboolean WindowFullScreen::on_enter(WebKitWebView* view, gpointer self) {
  auto* full_screen = static_cast<WindowFullScreen*>(self);
  full_screen->element_holds_ = true;
  if (full_screen->reading_) g_cancellable_cancel(full_screen->reading_.get());
  full_screen->reading_ = GObjectPtr<GCancellable>(g_cancellable_new());
  webkit_web_view_call_async_javascript_function(view, kWhoseElement, -1, nullptr, kFullScreenWorld, nullptr,
                                                 full_screen->reading_.get(), &WindowFullScreen::on_element_read,
                                                 full_screen);
  // In the user's full screen the engine leaves the window as it is and the
  // element fills it; otherwise the window waits for the answer.
  return is_full_screen(full_screen->window_) ? FALSE : TRUE;
}

void WindowFullScreen::on_element_read(GObject* view, GAsyncResult* result, gpointer self) {
  GErrorPtr error;
  GObjectPtr<JSCValue> value(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, error.out()));
  // A cancelled read belongs to a request that was superseded or to a window
  // that is gone: `self` may no longer exist.
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  auto* full_screen = static_cast<WindowFullScreen*>(self);
  full_screen->reading_.reset();
  // No answer (a page that went away, a script that failed) is no proof.
  full_screen->follow_element(value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get()));
}

void WindowFullScreen::follow_element(bool own) {
  if (!element_holds_) return;
  if (!own) {
    leave_element();
    return;
  }
  if (made_for_element_ || is_full_screen(window_)) return;
  made_for_element_ = true;
  element_change_ = true;
  // The engine completes the element's entry once the window is full screen.
  gtk_window_fullscreen(window_);
}

gboolean WindowFullScreen::on_leave(WebKitWebView*, gpointer self) {
  // When the window leaves the full screen it took for the element, the
  // engine completes the element's exit once it has; the user's full screen
  // stays, and a window that never went full screen has nothing to leave.
  return static_cast<WindowFullScreen*>(self)->end_element() ? TRUE : FALSE;
}

void WindowFullScreen::on_page_gone(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
  // The page went away with its element, and the engine says nothing more
  // of it: without this the user would be left in a full screen nobody
  // holds.
  static_cast<WindowFullScreen*>(self)->end_element();
}

bool WindowFullScreen::end_element() {
  element_holds_ = false;
  element_change_.reset();
  if (reading_) {
    g_cancellable_cancel(reading_.get());
    reading_.reset();
  }
  if (!std::exchange(made_for_element_, false) || !is_full_screen(window_)) return false;
  element_change_ = false;
  gtk_window_unfullscreen(window_);
  return true;
}

gboolean WindowFullScreen::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* full_screen = static_cast<WindowFullScreen*>(self);
  if ((event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) == 0) return FALSE;
  const bool now = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  if (full_screen->element_change_ == now) {
    // The change made for the page's element: nobody's choice.
    full_screen->element_change_.reset();
    return FALSE;
  }
  full_screen->element_change_.reset();
  if (now != full_screen->chosen_) {
    full_screen->chosen_ = now;
    if (full_screen->on_choice_) full_screen->on_choice_(now);
  }
  return FALSE;
}

}  // namespace zelvo::shell::gtk
