/*
 * Moves a popup, when its window is realized, to the corner popup_corner picks from the place the
 * page asked for, the opener window's corner and the corners of the application's other visible
 * windows. The constructor only connects the handler; on_realize gathers these inputs and makes
 * the move. The popup stays where it is when the session does not tell window positions or the
 * opener is no longer in a visible window.
 */
#include "shell/gtk/window/popup_placement.h"

#include <cmath>
#include <optional>
#include <vector>

#include "shell/gtk/window/display_session.h"
#include "shell/window/popup_placement.h"

namespace zelvo::shell::gtk {

namespace {

LogicalPosition corner_of(GtkWindow* window) {
  int x = 0;
  int y = 0;
  gtk_window_get_position(window, &x, &y);
  return {static_cast<double>(x), static_cast<double>(y)};
}

// The window a view is shown in, if it is still in one.
GtkWindow* window_of(WebKitWebView* view) {
  // A widget without a parent is returned as its own toplevel, so the checks below turn a view
  // taken out of its window into null.
  GtkWidget* top = view ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
  return top && gtk_widget_is_toplevel(top) && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

}  // namespace

PopupPlacement::PopupPlacement(GtkWindow* window, WebKitWebView* view, WebKitWebView* opener)
    : view_(view),
      opener_(GObjectPtr<WebKitWebView>::ref(opener)),
      connection_(window, "realize", G_CALLBACK(&PopupPlacement::on_realize), this) {}

void PopupPlacement::on_realize(GtkWidget* widget, gpointer data) {
  auto* self = static_cast<PopupPlacement*>(data);
  GtkWindow* popup = GTK_WINDOW(widget);
  if (window_positions(widget) == WindowPositions::Unknown) return;
  GtkWindow* opener = window_of(self->opener_.get());
  if (!opener || !gtk_widget_get_visible(GTK_WIDGET(opener))) return;

  // The place the page asked for, as the engine read it from its request;
  // 0,0 is what it reports when none was asked for.
  GdkRectangle asked{};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(self->view_), &asked);
  std::optional<LogicalPosition> asked_corner;
  // Only both at zero mean no request: 0,40 still counts as asked.
  if (asked.x != 0 || asked.y != 0)
    asked_corner = LogicalPosition{static_cast<double>(asked.x), static_cast<double>(asked.y)};

  std::vector<LogicalPosition> others;
  GtkApplication* application = gtk_window_get_application(popup);
  for (GList* item = application ? gtk_application_get_windows(application) : nullptr; item; item = item->next) {
    auto* other = GTK_WINDOW(item->data);
    // The opener's window is not left out, so its corner can be among these too.
    if (other != popup && gtk_widget_get_visible(GTK_WIDGET(other))) others.push_back(corner_of(other));
  }
  const LogicalPosition corner = popup_corner(asked_corner, corner_of(opener), others);
  gtk_window_move(popup, static_cast<int>(std::lround(corner.x)), static_cast<int>(std::lround(corner.y)));
}

}  // namespace zelvo::shell::gtk
