#include "shell/gtk/window/window_full_screen.h"

#include <utility>

namespace zelvo::shell::gtk {

namespace {

// An isolated world: the page cannot replace document.exitFullscreen there.
constexpr const char* kFullScreenWorld = "zelvo-full-screen";

}  // namespace

bool is_full_screen(GtkWindow* window) {
  GdkWindow* surface = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
  return surface != nullptr && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

WindowFullScreen::WindowFullScreen(GtkWindow* window, WebKitWebView* view, ChoiceListener on_choice)
    : window_(window), view_(view), on_choice_(std::move(on_choice)) {
  // The engine's own handlers still run after these: they make the window
  // full screen for the element and take it out again.
  connections_.emplace_back(view, "enter-fullscreen", G_CALLBACK(&WindowFullScreen::on_enter), this);
  connections_.emplace_back(view, "leave-fullscreen", G_CALLBACK(&WindowFullScreen::on_leave), this);
  connections_.emplace_back(window, "window-state-event", G_CALLBACK(&WindowFullScreen::on_window_state), this);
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

bool WindowFullScreen::leave() {
  if (element_holds_ || !is_full_screen(window_)) return false;
  gtk_window_unfullscreen(window_);
  return true;
}

void WindowFullScreen::leave_element() {
  webkit_web_view_evaluate_javascript(view_, "document.exitFullscreen(); undefined", -1, kFullScreenWorld, nullptr,
                                      nullptr, nullptr, nullptr);
}

gboolean WindowFullScreen::on_enter(WebKitWebView*, gpointer self) {
  static_cast<WindowFullScreen*>(self)->element_holds_ = true;
  return FALSE;
}

gboolean WindowFullScreen::on_leave(WebKitWebView*, gpointer self) {
  auto* full_screen = static_cast<WindowFullScreen*>(self);
  full_screen->element_holds_ = false;
  full_screen->element_leaving_ = is_full_screen(full_screen->window_);
  return FALSE;
}

gboolean WindowFullScreen::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* full_screen = static_cast<WindowFullScreen*>(self);
  if ((event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) == 0) return FALSE;
  const bool now = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  // The page's full screen, coming or going, is nobody's choice.
  if (full_screen->element_holds_) return FALSE;
  if (std::exchange(full_screen->element_leaving_, false)) {
    // The engine took the window out of full screen with the element; the
    // user's own full screen comes back.
    if (!now && full_screen->chosen_) gtk_window_fullscreen(full_screen->window_);
    return FALSE;
  }
  if (now != full_screen->chosen_) {
    full_screen->chosen_ = now;
    if (full_screen->on_choice_) full_screen->on_choice_(now);
  }
  return FALSE;
}

}  // namespace zelvo::shell::gtk
