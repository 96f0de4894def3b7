#include "shell/gtk/window/window_buttons.h"

#include <cmath>

#include "shell/gtk/window/window_full_screen.h"
#include "shell/gtk/window/window_state_store.h"
#include "shell/gtk/window/screen_css.h"
#include "shell/gtk/glib/handle.h"

namespace zelvo::shell::gtk {

namespace {

// `transition: none` keeps GTK from drawing intermediate frames whose
// rounded corners the compositor leaves white.
constexpr const char* kButtonCss = R"css(
.zelvo-window-button {
  min-width: 12px;
  min-height: 12px;
  padding: 0;
  margin: 0;
  border: none;
  border-radius: 50%;
  box-shadow: none;
  background-image: none;
  transition: none;
  outline: none;
}
.zelvo-window-button.close { background-color: #ff5f57; }
.zelvo-window-button.minimize { background-color: #febc2e; }
.zelvo-window-button.zoom { background-color: #28c840; }
.zelvo-window-button:hover { box-shadow: inset 0 0 0 1px rgba(0, 0, 0, 0.35); }
.zelvo-window-button:active { box-shadow: inset 0 0 0 6px rgba(0, 0, 0, 0.25); }
)css";

void install_css_once() {
  static bool installed = false;
  install_screen_css_once(installed, kButtonCss);
}

void on_close_clicked(GtkButton*, gpointer window) {
  // Goes through delete-event, so a close request can still be prevented.
  gtk_window_close(GTK_WINDOW(window));
}

void on_minimize_clicked(GtkButton*, gpointer window) { gtk_window_iconify(GTK_WINDOW(window)); }

void on_zoom_clicked(GtkButton*, gpointer window) {
  // In full screen the button leaves it, whoever asked for it.
  if (is_full_screen(GTK_WINDOW(window)))
    gtk_window_unfullscreen(GTK_WINDOW(window));
  else if (gtk_window_is_maximized(GTK_WINDOW(window)))
    gtk_window_unmaximize(GTK_WINDOW(window));
  else {
    note_maximize_asked(GTK_WINDOW(window));
    gtk_window_maximize(GTK_WINDOW(window));
  }
}

void on_state_flags_changed(GtkWidget*, GtkStateFlags, gpointer overlay) {
  gtk_widget_queue_draw(GTK_WIDGET(overlay));
}

struct WindowButton {
  const char* style_class;
  const char* accessible_name;
  void (*on_clicked)(GtkButton*, gpointer window);
};

// Left to right.
constexpr WindowButton kWindowButtons[] = {
    {"close", "Fechar", &on_close_clicked},
    {"minimize", "Minimizar", &on_minimize_clicked},
    {"zoom", "Zoom", &on_zoom_clicked},
};

GtkWidget* make_button(const WindowButton& kind, GtkWindow* window, GtkWidget* overlay) {
  GtkWidget* button = gtk_button_new();
  gtk_widget_set_size_request(button, kWindowButtonSize, kWindowButtonSize);
  gtk_widget_set_can_focus(button, FALSE);
  // No tooltip: over the web view GTK's tooltip window came up as an empty
  // box. Screen readers read the accessible name instead.
  atk_object_set_name(gtk_widget_get_accessible(button), kind.accessible_name);
  gtk_widget_set_name(button, kind.style_class);
  GtkStyleContext* style = gtk_widget_get_style_context(button);
  gtk_style_context_add_class(style, "zelvo-window-button");
  gtk_style_context_add_class(style, kind.style_class);
  // The buttons live as long as the window; their handlers need no
  // disconnection of their own.
  g_signal_connect(button, "clicked", G_CALLBACK(kind.on_clicked), window);
  g_signal_connect(button, "state-flags-changed", G_CALLBACK(on_state_flags_changed), overlay);
  return button;
}

}  // namespace

ButtonRowPlacement place_window_buttons(std::optional<LogicalPosition> requested) {
  const double strip = requested ? requested->y : 28.0;
  const double left = requested ? requested->x : 12.0;
  ButtonRowPlacement placement;
  placement.left = static_cast<int>(std::lround(std::max(0.0, left)));
  placement.top = static_cast<int>(std::lround(std::max(0.0, (strip - kWindowButtonSize) / 2.0)));
  return placement;
}

GtkWidget* make_window_buttons(GtkWindow* window, GtkWidget* overlay, ButtonRowPlacement placement) {
  install_css_once();
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kWindowButtonSpacing);
  gtk_widget_set_name(row, "zelvo-window-buttons");
  gtk_widget_set_halign(row, GTK_ALIGN_START);
  gtk_widget_set_valign(row, GTK_ALIGN_START);
  gtk_widget_set_margin_start(row, placement.left);
  gtk_widget_set_margin_top(row, placement.top);
  for (const auto& kind : kWindowButtons)
    gtk_box_pack_start(GTK_BOX(row), make_button(kind, window, overlay), FALSE, FALSE, 0);
  return row;
}

}  // namespace zelvo::shell::gtk
