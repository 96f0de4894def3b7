#pragma once

// A page's command call as it reaches native code: JSON text with the
// command's name ("command"), the calling document's own address ("page"),
// and its arguments, either an argument object ("args") or raw bytes
// ("bytes", an array of numbers from 0 to 255). Every backend's relay script
// posts this same text.

#include <optional>
#include <string>
#include <string_view>

#include "shell/command.h"

namespace zelvo::shell {

struct InvokeRequest {
  std::string command;
  Arguments arguments;  // "{}" when the call carries none
  std::string page;     // the calling document's address, as text
};

// The call in `message`, or nothing when the text is not one: not a JSON
// object, no string "command" or "page", or an entry of "bytes" that is not a
// byte. A "bytes" array wins over "args"; a null "args" counts as none.
std::optional<InvokeRequest> decode_invoke_request(std::string_view message);

}  // namespace zelvo::shell
