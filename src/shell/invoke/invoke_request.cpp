#include "shell/invoke/invoke_request.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "shell/invoke/invoke_limits.h"

namespace zelvo::shell {
namespace {

// The string of a JSON string literal, or nothing. The bridge writes command
// names with JSON.stringify, and names are plain ASCII words: those are taken
// as they stand; any other name, with an escape or a byte outside printable
// ASCII, goes through the JSON parser, which also checks its UTF-8.
std::optional<std::string> json_string(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
  const std::string_view inner = text.substr(1, text.size() - 2);
  const bool plain = std::all_of(inner.begin(), inner.end(), [](char c) {
    return c >= 0x20 && c <= 0x7e && c != '"' && c != '\\';
  });
  if (plain) return std::string(inner);
  auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!json.is_string()) return std::nullopt;
  return json.get<std::string>();
}

}  // namespace

Result<InvokeRequest> decode_invoke_request(std::string_view message) {
  if (message.size() > kMaxCallBytes) return make_error(std::string(kCallTooLargeMessage));
  const auto page_end = message.find('\n');
  if (page_end == std::string_view::npos) return make_error(std::string(kUnreadableCallMessage));
  const auto command_end = message.find('\n', page_end + 1);
  if (command_end == std::string_view::npos) return make_error(std::string(kUnreadableCallMessage));
  auto command = json_string(message.substr(page_end + 1, command_end - page_end - 1));
  if (!command) return make_error(std::string(kUnreadableCallMessage));
  return InvokeRequest{std::move(*command), std::string(message.substr(0, page_end)),
                       std::string(message.substr(command_end + 1))};
}

std::optional<Arguments> decode_invoke_arguments(std::string_view arguments) {
  if (arguments.empty()) return Arguments{"{}"};
  if (arguments.front() != 'j') return std::nullopt;
  const std::string_view text = arguments.substr(1);
  return Arguments{text == "null" ? std::string("{}") : std::string(text)};
}

}  // namespace zelvo::shell
