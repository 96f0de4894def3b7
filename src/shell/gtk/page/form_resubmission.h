#pragma once

// Asking the user before a form is sent again. Reloading the answer to a
// form (or going back or forward to one the engine no longer holds) makes the
// engine send the form again, which may repeat what it did: an order, a
// payment. The shell holds such a navigation and asks first, in a dialog over
// the window, as browsers do; the form goes again only on "Reenviar". Main
// thread only.

#include <gtk/gtk.h>

#include <optional>

#include "shell/gtk/glib/signal_connection.h"
#include "shell/gtk/page/held_decision.h"

namespace zelvo::shell::gtk {

inline constexpr const char* kResubmitQuestion = "Reenviar o formulário?";

class FormResubmission {
 public:
  FormResubmission() = default;
  // An open question goes with its window; the navigation is refused.
  ~FormResubmission();
  FormResubmission(const FormResubmission&) = delete;
  FormResubmission& operator=(const FormResubmission&) = delete;

  // Asks over `parent` whether `decision` may go ahead. While a question is
  // open, another navigation that would send a form again is refused at
  // once: one question at a time.
  void ask(GtkWindow* parent, HeldDecision decision);

 private:
  static void on_response(GtkDialog* dialog, int response, gpointer self);
  static void on_destroyed(GtkWidget* dialog, gpointer self);
  void close();

  GtkWidget* dialog_ = nullptr;  // destroyed with its parent, if not before
  SignalConnection response_connection_;
  SignalConnection destroy_connection_;
  std::optional<HeldDecision> pending_;
};

}  // namespace zelvo::shell::gtk
