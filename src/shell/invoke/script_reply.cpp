/*
 * Delivers a call's answer at most once: every answering path, the destructor included, goes
 * through take(), which empties deliver_ under the mutex.
 */
#include "shell/invoke/script_reply.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace zelvo::shell {

std::string unanswered_message(std::string_view command) {
  return "o comando \"" + std::string(command) + "\" terminou sem resposta";
}

ScriptReply::ScriptReply(std::string command, Deliver deliver)
    : command_(std::move(command)), deliver_(std::move(deliver)) {}

ScriptReply::~ScriptReply() {
  if (auto deliver = take()) deliver(false, unanswered_message(command_));
}

bool ScriptReply::answered() const {
  std::lock_guard lock(mutex_);
  return !deliver_;
}

ScriptReply::Deliver ScriptReply::take() {
  std::lock_guard lock(mutex_);
  // The caller runs the delivery after the lock is released, so a delivery may itself call
  // answered() without deadlock.
  return std::exchange(deliver_, nullptr);
}

void ScriptReply::resolve_json(std::string json) {
  if (auto deliver = take()) deliver(true, std::move(json));
}

void ScriptReply::reject_json(std::string json) {
  auto deliver = take();
  if (!deliver) return;
  // Text that does not parse is not a string either, so it is passed on unchanged, as {"code":1}
  // is; "busy" in quotes loses them.
  auto parsed = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  std::string text = parsed.is_string() ? parsed.get<std::string>() : json;
  deliver(false, std::move(text));
}

void ScriptReply::reject_text(std::string text) {
  if (auto deliver = take()) deliver(false, std::move(text));
}

}  // namespace zelvo::shell
