#pragma once

// Resizing a window that has no frame: thin transparent bands along its four
// edges and squares at its corners, laid over the page, each with the
// matching resize cursor. A press in one hands the resize to the window
// manager or compositor (gtk_window_begin_resize_drag), which keeps the
// window's minimum size. The bands give way while the window is maximized or
// full screen, where there is nothing to resize. Main thread only.

#include <gtk/gtk.h>

#include <vector>

#include "shell/gtk/glib/signal_connection.h"

namespace zelvo::shell::gtk {

// How far into the window the bands reach, in logical pixels.
inline constexpr int kResizeEdgeBand = 5;
inline constexpr int kResizeCornerBand = 14;

class ResizeBands {
 public:
  // Adds the bands to `overlay`, which fills `window`, above what it holds
  // so far.
  ResizeBands(GtkWindow* window, GtkOverlay* overlay);
  ResizeBands(const ResizeBands&) = delete;
  ResizeBands& operator=(const ResizeBands&) = delete;

 private:
  static void on_realize(GtkWidget* band, gpointer self);
  static gboolean on_press(GtkWidget* band, GdkEventButton* event, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);

  GtkWindow* window_;
  std::vector<GtkWidget*> bands_;  // owned by the overlay
  std::vector<SignalConnection> connections_;
};

}  // namespace zelvo::shell::gtk
