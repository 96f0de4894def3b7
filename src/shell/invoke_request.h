#pragma once

// A page's command call as it reaches native code. Every backend's relay
// script posts the same text: a header line, the JSON object of the command's
// name ("command") and the calling document's own address ("page"), then a
// line feed, then the arguments: a JSON object with an argument value
// ("args") or raw bytes ("bytes", an array of numbers from 0 to 255). JSON
// text never holds a raw line feed, so the first one ends the header.
//
// The header is read first and on its own: the call is checked against the
// access policy before its arguments, which may be large, are decoded.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/command.h"

namespace zelvo::shell {

inline constexpr std::string_view kUnreadableCallMessage = "the shell could not read the command call";

struct InvokeRequest {
  std::string command;
  std::string page;       // the calling document's address, as text
  std::string arguments;  // the undecoded arguments line; empty when the call carries none
};

// The call in `message`, or the refusal text: kCallTooLargeMessage for a
// message longer than kMaxCallBytes, kUnreadableCallMessage when the header
// is not a JSON object with a string "command" and a string "page".
Result<InvokeRequest> decode_invoke_request(std::string_view message);

// The arguments of a call, or nothing when they cannot be read: not a JSON
// object, or an entry of "bytes" that is not a byte. A "bytes" array wins
// over "args"; a missing or null "args" counts as none ("{}").
std::optional<Arguments> decode_invoke_arguments(std::string_view arguments);

}  // namespace zelvo::shell
