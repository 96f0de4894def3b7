/*
 * Puts one held navigation behind a modal question. ask() stores the dialog and the decision
 * together; a response answers the decision and then closes, while the dialog's destruction or
 * this object's end drops it unanswered, which HeldDecision turns into a refusal.
 */
#include "shell/gtk/page/form_resubmission.h"

#include <utility>

namespace zelvo::shell::gtk {

FormResubmission::~FormResubmission() { close(); }

void FormResubmission::ask(GtkWindow* parent, HeldDecision decision) {
  if (dialog_ || !parent) return;  // `decision` is refused as it goes
  GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", kResubmitQuestion);
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog), "%s",
      "Esta página é a resposta a um formulário. Carregá-la de novo envia o formulário outra vez e pode "
      "repetir o que ele fez, como um pedido ou um pagamento.");
  gtk_window_set_title(GTK_WINDOW(dialog), kResubmitQuestion);
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancelar", GTK_RESPONSE_CANCEL, "_Reenviar", GTK_RESPONSE_ACCEPT,
                         nullptr);
  // Enter on a dialog that came up unasked must not send anything.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  dialog_ = dialog;
  pending_.emplace(std::move(decision));
  response_connection_ = SignalConnection(dialog, "response", G_CALLBACK(&FormResubmission::on_response), this);
  destroy_connection_ = SignalConnection(dialog, "destroy", G_CALLBACK(&FormResubmission::on_destroyed), this);
  gtk_widget_show(dialog);
}

void FormResubmission::on_destroyed(GtkWidget*, gpointer data) {
  auto* self = static_cast<FormResubmission*>(data);
  // Gone with its window: nothing is sent.
  self->response_connection_.disconnect();
  self->destroy_connection_.disconnect();
  // GTK is already destroying the dialog; a pointer left here would make close() destroy it again
  // and ask() refuse every later question.
  self->dialog_ = nullptr;
  self->pending_.reset();
}

void FormResubmission::on_response(GtkDialog*, int response, gpointer data) {
  auto* self = static_cast<FormResubmission*>(data);
  // Escape or the title bar's close button arrives as GTK_RESPONSE_DELETE_EVENT, so it refuses
  // too. The answer must come before close(), which refuses whatever is still pending.
  if (self->pending_) self->pending_->answer(response == GTK_RESPONSE_ACCEPT);
  self->close();
}

void FormResubmission::close() {
  // Disconnected first, so that the gtk_widget_destroy() below does not call back into
  // on_destroyed().
  response_connection_.disconnect();
  destroy_connection_.disconnect();
  pending_.reset();
  if (GtkWidget* dialog = std::exchange(dialog_, nullptr)) gtk_widget_destroy(dialog);
}

}  // namespace zelvo::shell::gtk
