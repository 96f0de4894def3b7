// libFuzzer target for the reading of a page's command call: the header line,
// then the arguments. For any bytes, neither may crash; a call over the size
// limit is always refused; and arguments that decode as JSON text must decode
// again, wrapped as "args", to the same text, since the command handler
// receives that text and decodes it once more.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "shell/invoke_limits.h"
#include "shell/invoke_request.h"

using namespace zelvo::shell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view message(reinterpret_cast<const char*>(data), size);
  auto request = decode_invoke_request(message);
  if (size > kMaxCallBytes && request.ok()) {
    std::fprintf(stderr, "a call of %zu bytes was accepted\n", size);
    std::abort();
  }
  if (request.ok()) {
    volatile size_t sink = shown_command_name(request->command).size();
    (void)sink;
  }

  auto arguments = decode_invoke_arguments(message);
  if (!arguments) return 0;
  if (const auto* json = std::get_if<JsonArguments>(&*arguments)) {
    auto again = decode_invoke_arguments("{\"args\":" + json->text + "}");
    const auto* again_json = again ? std::get_if<JsonArguments>(&*again) : nullptr;
    if (!again_json || again_json->text != json->text) {
      std::fprintf(stderr, "arguments %s do not decode again to themselves\n", json->text.c_str());
      std::abort();
    }
  }
  return 0;
}
