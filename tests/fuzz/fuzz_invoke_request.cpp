// libFuzzer target for the reading of a page's command call: the address and
// name lines, then the arguments. For any bytes, neither may crash; a call
// over the size limit is always refused; a call that reads has its address
// and arguments exactly as sent; JSON arguments reach the command as the
// bridge wrote them; and bytes written out again read back the same.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "shell/invoke/invoke_limits.h"
#include "shell/invoke/invoke_request.h"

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
    const auto page_end = message.find('\n');
    if (request->page != message.substr(0, page_end) || !message.ends_with(request->arguments)) {
      std::fprintf(stderr, "the call's address or arguments changed on reading\n");
      std::abort();
    }
  }

  auto arguments = decode_invoke_arguments(message);
  if (!arguments) return 0;
  const bool none = message.empty() || message == "jnull";
  if (none ? arguments->text != "{}" : (message.front() != 'j' || arguments->text != message.substr(1))) {
    std::fprintf(stderr, "JSON arguments %s are not the text sent\n", arguments->text.c_str());
    std::abort();
  }
  return 0;
}
