/*
 * Decodes a call in two steps. decode_invoke_request checks the size before parsing, parses the
 * header alone and copies the rest undecoded into the request, for decode_invoke_arguments to
 * parse later. Both parse without exceptions: malformed JSON yields a value that is not an object,
 * so it is refused like JSON of the wrong shape.
 */
#include "shell/invoke_request.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <utility>

#include "shell/invoke_limits.h"

namespace zelvo::shell {

Result<InvokeRequest> decode_invoke_request(std::string_view message) {
  if (message.size() > kMaxCallBytes) return make_error(std::string(kCallTooLargeMessage));
  const auto line_end = message.find('\n');
  // Without a line feed, line_end is npos and the whole message is the header; the arguments then
  // stay empty.
  const std::string_view header = message.substr(0, line_end);
  auto json = nlohmann::json::parse(header, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return make_error(std::string(kUnreadableCallMessage));
  auto command = json.find("command");
  auto page = json.find("page");
  if (command == json.end() || !command->is_string() || page == json.end() || !page->is_string())
    return make_error(std::string(kUnreadableCallMessage));
  std::string arguments;
  if (line_end != std::string_view::npos) arguments = std::string(message.substr(line_end + 1));
  return InvokeRequest{command->get<std::string>(), page->get<std::string>(), std::move(arguments)};
}

std::optional<Arguments> decode_invoke_arguments(std::string_view arguments) {
  if (arguments.empty()) return JsonArguments{"{}"};
  auto json = nlohmann::json::parse(arguments, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return std::nullopt;
  auto bytes = json.find("bytes");
  // A "bytes" that is not an array is ignored, and "args" decides.
  if (bytes != json.end() && bytes->is_array()) {
    ByteArguments payload;
    payload.bytes.reserve(bytes->size());
    for (const auto& byte : *bytes) {
      // One bad entry refuses the whole call: -1, 1.5 and 256 all fail here, which keeps the
      // narrowing cast below lossless.
      if (!byte.is_number_unsigned() || byte.get<uint64_t>() > 255) return std::nullopt;
      payload.bytes.push_back(static_cast<uint8_t>(byte.get<uint64_t>()));
    }
    return payload;
  }
  if (auto args = json.find("args"); args != json.end() && !args->is_null()) return JsonArguments{args->dump()};
  return JsonArguments{"{}"};
}

}  // namespace zelvo::shell
