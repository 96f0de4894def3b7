#include "shell/invoke_request.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <utility>

namespace zelvo::shell {

std::optional<InvokeRequest> decode_invoke_request(std::string_view message) {
  auto json = nlohmann::json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return std::nullopt;
  auto command = json.find("command");
  auto page = json.find("page");
  if (command == json.end() || !command->is_string() || page == json.end() || !page->is_string())
    return std::nullopt;

  InvokeRequest request{command->get<std::string>(), JsonArguments{"{}"}, page->get<std::string>()};
  auto bytes = json.find("bytes");
  if (bytes != json.end() && bytes->is_array()) {
    ByteArguments payload;
    payload.bytes.reserve(bytes->size());
    for (const auto& byte : *bytes) {
      if (!byte.is_number_unsigned() || byte.get<uint64_t>() > 255) return std::nullopt;
      payload.bytes.push_back(static_cast<uint8_t>(byte.get<uint64_t>()));
    }
    request.arguments = std::move(payload);
  } else if (auto args = json.find("args"); args != json.end() && !args->is_null()) {
    request.arguments = JsonArguments{args->dump()};
  }
  return request;
}

}  // namespace zelvo::shell
