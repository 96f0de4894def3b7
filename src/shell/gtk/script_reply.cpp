/*
 * Carries one answer from whichever thread produces it to the page's promise. Resolving, rejecting
 * and destruction all go through take(), which empties target_ under the mutex, so one caller gets
 * the engine objects and the rest do nothing. The winner hands them to send(), which posts a
 * main-thread task that runs answer_page().
 */
#include "shell/gtk/script_reply.h"

#include <nlohmann/json.hpp>

namespace zelvo::shell::gtk {

namespace {

// Runs on the main thread: hands one answer to the engine.
void answer_page(JSCContext* context, WebKitScriptMessageReply* reply, bool ok, const std::string& payload) {
  if (!ok) {
    webkit_script_message_reply_return_error_message(reply, payload.c_str());
    return;
  }
  GObjectPtr<JSCValue> value(jsc_value_new_from_json(context, payload.c_str()));
  if (!value || jsc_context_get_exception(context) != nullptr) {
    // The exception stays on the context until cleared; left there, the check above would turn a
    // later valid answer on this context into an error.
    jsc_context_clear_exception(context);
    webkit_script_message_reply_return_error_message(reply, "the command answered with a value that is not JSON");
    return;
  }
  webkit_script_message_reply_return_value(reply, value.get());
}

}  // namespace

ScriptReply::ScriptReply(std::shared_ptr<MainThread> main_thread, JSCContext* context,
                         WebKitScriptMessageReply* reply, std::string command)
    : main_thread_(std::move(main_thread)), command_(std::move(command)) {
  target_ = std::make_unique<Target>();
  target_->context = GObjectPtr<JSCContext>::ref(context);
  target_->reply.reset(webkit_script_message_reply_ref(reply));
}

ScriptReply::~ScriptReply() {
  if (auto target = take())
    send(std::move(target), false, "command \"" + command_ + "\" ended without an answer");
}

bool ScriptReply::answered() const {
  std::lock_guard lock(mutex_);
  return target_ == nullptr;
}

std::unique_ptr<ScriptReply::Target> ScriptReply::take() {
  std::lock_guard lock(mutex_);
  // Moving from a unique_ptr leaves it null, the state answered() tests for.
  return std::move(target_);
}

void ScriptReply::resolve_json(std::string json) {
  if (auto target = take()) send(std::move(target), true, std::move(json));
}

void ScriptReply::reject_json(std::string json) {
  auto target = take();
  if (!target) return;
  // Text that does not parse gives a discarded value, which is not a string, so it is sent as it
  // came. The JSON "no" rejects with the bare word no, {"code":1} with those ten characters.
  auto parsed = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  std::string text = parsed.is_string() ? parsed.get<std::string>() : json;
  send(std::move(target), false, std::move(text));
}

void ScriptReply::reject_text(std::string text) {
  if (auto target = take()) send(std::move(target), false, std::move(text));
}

void ScriptReply::send(std::unique_ptr<Target> target, bool ok, std::string payload) {
  // The engine's objects belong to the main thread; when the loop has ended
  // there is no page left to answer and the task is dropped.
  auto shared = std::shared_ptr<Target>(std::move(target));
  main_thread_->post([shared, ok, payload = std::move(payload)] {
    answer_page(shared->context.get(), shared->reply.get(), ok, payload);
  });
}

}  // namespace zelvo::shell::gtk
