#include "shell/gtk/window/resize_bands.h"

#include "shell/gtk/glib/handle.h"

namespace zelvo::shell::gtk {

namespace {

struct Band {
  GdkWindowEdge edge;
  const char* cursor;  // CSS cursor name
  GtkAlign halign;
  GtkAlign valign;
};

// Edges first, corners last: a corner lies over the ends of two edges and
// wins there.
constexpr Band kBands[] = {
    {GDK_WINDOW_EDGE_NORTH, "n-resize", GTK_ALIGN_FILL, GTK_ALIGN_START},
    {GDK_WINDOW_EDGE_SOUTH, "s-resize", GTK_ALIGN_FILL, GTK_ALIGN_END},
    {GDK_WINDOW_EDGE_WEST, "w-resize", GTK_ALIGN_START, GTK_ALIGN_FILL},
    {GDK_WINDOW_EDGE_EAST, "e-resize", GTK_ALIGN_END, GTK_ALIGN_FILL},
    {GDK_WINDOW_EDGE_NORTH_WEST, "nw-resize", GTK_ALIGN_START, GTK_ALIGN_START},
    {GDK_WINDOW_EDGE_NORTH_EAST, "ne-resize", GTK_ALIGN_END, GTK_ALIGN_START},
    {GDK_WINDOW_EDGE_SOUTH_WEST, "sw-resize", GTK_ALIGN_START, GTK_ALIGN_END},
    {GDK_WINDOW_EDGE_SOUTH_EAST, "se-resize", GTK_ALIGN_END, GTK_ALIGN_END},
};

constexpr const char* kBandKey = "zelvo-resize-band";

const Band& band_of(GtkWidget* widget) {
  return *static_cast<const Band*>(g_object_get_data(G_OBJECT(widget), kBandKey));
}

// An edge's band runs its whole length and is thin across it; a corner's is
// a square.
void size_band(GtkWidget* widget, const Band& band) {
  const bool corner = band.halign != GTK_ALIGN_FILL && band.valign != GTK_ALIGN_FILL;
  const int across = corner ? kResizeCornerBand : kResizeEdgeBand;
  gtk_widget_set_size_request(widget, band.halign == GTK_ALIGN_FILL ? -1 : across,
                              band.valign == GTK_ALIGN_FILL ? -1 : across);
}

}  // namespace

ResizeBands::ResizeBands(GtkWindow* window, GtkOverlay* overlay) : window_(window) {
  for (const Band& band : kBands) {
    // An event box without a window of its own draws nothing: the page shows
    // through, and only the presses and the cursor are the band's.
    GtkWidget* widget = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(widget), FALSE);
    size_band(widget, band);
    gtk_widget_set_halign(widget, band.halign);
    gtk_widget_set_valign(widget, band.valign);
    gtk_widget_set_name(widget, band.cursor);
    g_object_set_data(G_OBJECT(widget), kBandKey, const_cast<Band*>(&band));
    // Shown on their own terms: a show_all of the window must not bring back
    // a band that a maximized window hides.
    gtk_widget_show(widget);
    gtk_widget_set_no_show_all(widget, TRUE);
    gtk_overlay_add_overlay(overlay, widget);
    connections_.emplace_back(widget, "realize", G_CALLBACK(&ResizeBands::on_realize), this, G_CONNECT_AFTER);
    connections_.emplace_back(widget, "button-press-event", G_CALLBACK(&ResizeBands::on_press), this);
    bands_.push_back(widget);
  }
  connections_.emplace_back(window, "window-state-event", G_CALLBACK(&ResizeBands::on_window_state), this);
}

void ResizeBands::on_realize(GtkWidget* widget, gpointer) {
  // The overlay gives each of its children a window of the child's size,
  // so the cursor set there covers the band and nothing else.
  GdkWindow* surface = gtk_widget_get_window(widget);
  if (!surface) return;
  GObjectPtr<GdkCursor> cursor(gdk_cursor_new_from_name(gdk_window_get_display(surface), band_of(widget).cursor));
  gdk_window_set_cursor(surface, cursor.get());
}

gboolean ResizeBands::on_press(GtkWidget* widget, GdkEventButton* event, gpointer self) {
  auto* bands = static_cast<ResizeBands*>(self);
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  gtk_window_begin_resize_drag(bands->window_, band_of(widget).edge, static_cast<int>(event->button),
                               static_cast<int>(event->x_root), static_cast<int>(event->y_root), event->time);
  return TRUE;
}

gboolean ResizeBands::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* bands = static_cast<ResizeBands*>(self);
  const bool fixed =
      (event->new_window_state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) != 0;
  for (GtkWidget* band : bands->bands_) gtk_widget_set_visible(band, !fixed);
  return FALSE;
}

}  // namespace zelvo::shell::gtk
