#pragma once

// The question put to the user when a page asks for the camera, the
// microphone or the screen: a small dialog over the window, "<origem> quer
// usar a câmera", with "Bloquear" and "Permitir". It runs no loop of its own:
// the answer comes later, once. Main thread only.

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace zelvo::shell::gtk {

class MediaQuestion {
 public:
  // Dismissed: the dialog went away without an answer (closed, or its
  // window went away).
  enum class Answer { Allow, Block, Dismissed };

  // Shows the question over `parent` (may be null); `answered` is called
  // once, unless this object goes first.
  MediaQuestion(GtkWindow* parent, const std::string& text, std::function<void(Answer)> answered);
  // Takes the dialog down without calling back.
  ~MediaQuestion();
  MediaQuestion(const MediaQuestion&) = delete;
  MediaQuestion& operator=(const MediaQuestion&) = delete;

 private:
  static void on_response(GtkDialog* dialog, gint response, gpointer self);
  static void on_destroy(GtkWidget* dialog, gpointer self);
  void finish(Answer answer);

  GtkWidget* dialog_ = nullptr;
  std::function<void(Answer)> answered_;
};

}  // namespace zelvo::shell::gtk
