#include "shell/gtk/channel/script_message_reply.h"

#include <utility>

#include "shell/invoke/command_timing.h"
#include "shell/gtk/glib/handle.h"

namespace zelvo::shell::gtk {

namespace {

// The engine's objects of one call; they belong to the main thread.
struct PageEnd {
  GObjectPtr<JSCContext> context;
  ScriptMessageReplyPtr reply;
};

// Runs on the main thread: hands one answer to the engine.
void answer_page(JSCContext* context, WebKitScriptMessageReply* reply, bool ok, const std::string& payload) {
  StageTimer timer(CommandStage::Reply);
  if (!ok) {
    webkit_script_message_reply_return_error_message(reply, payload.c_str());
    return;
  }
  // Most commands answer null: made directly, it needs no JSON parser.
  GObjectPtr<JSCValue> value(payload == "null" ? jsc_value_new_null(context)
                                               : jsc_value_new_from_json(context, payload.c_str()));
  if (!value || jsc_context_get_exception(context) != nullptr) {
    jsc_context_clear_exception(context);
    webkit_script_message_reply_return_error_message(reply, kNotJsonAnswerMessage);
    return;
  }
  webkit_script_message_reply_return_value(reply, value.get());
}

}  // namespace

std::shared_ptr<ScriptReply> make_script_reply(std::shared_ptr<MainThread> main_thread, JSCContext* context,
                                               WebKitScriptMessageReply* reply, std::string command) {
  auto end = std::make_shared<PageEnd>();
  end->context = GObjectPtr<JSCContext>::ref(context);
  end->reply = ScriptMessageReplyPtr::ref(reply);
  return std::make_shared<ScriptReply>(
      std::move(command), [main_thread = std::move(main_thread), end](bool ok, std::string payload) {
        main_thread->post([end, ok, payload = std::move(payload)] {
          answer_page(end->context.get(), end->reply.get(), ok, payload);
        });
      });
}

}  // namespace zelvo::shell::gtk
