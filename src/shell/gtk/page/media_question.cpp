/*
 * Shows the question as a modal message dialog and turns what happens to it into one answer. A
 * button or a close comes through on_response, the loss of the window through on_destroy, and both
 * end in finish. Emptying answered_ and dialog_ before acting on them is what keeps the answer
 * single and the dialog from being destroyed twice.
 */
#include "shell/gtk/page/media_question.h"

#include <utility>

#include "shell/window/media_answers.h"

namespace zelvo::shell::gtk {

MediaQuestion::MediaQuestion(GtkWindow* parent, const std::string& text, std::function<void(Answer)> answered)
    : answered_(std::move(answered)) {
  // The text goes in as an argument of "%s", so a percent sign in it is not read as a format.
  dialog_ = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                   GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", text.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog_), kMediaBlockLabel, GTK_RESPONSE_REJECT);
  gtk_dialog_add_button(GTK_DIALOG(dialog_), kMediaAllowLabel, GTK_RESPONSE_ACCEPT);
  // Enter answers with the cautious choice.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog_), GTK_RESPONSE_REJECT);
  gtk_window_set_title(GTK_WINDOW(dialog_), "Zelvo");
  g_signal_connect(dialog_, "response", G_CALLBACK(&MediaQuestion::on_response), this);
  g_signal_connect(dialog_, "destroy", G_CALLBACK(&MediaQuestion::on_destroy), this);
  gtk_widget_show(dialog_);
}

MediaQuestion::~MediaQuestion() {
  answered_ = nullptr;
  if (GtkWidget* dialog = std::exchange(dialog_, nullptr)) {
    // Disconnected first, since destroying the dialog emits "destroy" and would lead back into
    // on_destroy.
    g_signal_handlers_disconnect_by_data(dialog, this);
    gtk_widget_destroy(dialog);
  }
}

void MediaQuestion::on_response(GtkDialog*, gint response, gpointer self) {
  auto* question = static_cast<MediaQuestion*>(self);
  switch (response) {
    case GTK_RESPONSE_ACCEPT:
      question->finish(Answer::Allow);
      return;
    case GTK_RESPONSE_REJECT:
      question->finish(Answer::Block);
      return;
    default:  // closed with Escape or by the window manager
      question->finish(Answer::Dismissed);
      return;
  }
}

void MediaQuestion::on_destroy(GtkWidget*, gpointer self) {
  auto* question = static_cast<MediaQuestion*>(self);
  // GTK is already destroying the dialog, so the pointer is cleared to keep finish from destroying
  // it again.
  question->dialog_ = nullptr;
  question->finish(Answer::Dismissed);
}

void MediaQuestion::finish(Answer answer) {
  // The answer may end this object (its owner drops the question): nothing
  // of it is touched after the call.
  auto answered = std::exchange(answered_, nullptr);
  if (GtkWidget* dialog = std::exchange(dialog_, nullptr)) {
    g_signal_handlers_disconnect_by_data(dialog, this);
    gtk_widget_destroy(dialog);
  }
  if (answered) answered(answer);
}

}  // namespace zelvo::shell::gtk
