#pragma once

// A page's command call as it reaches native code. Every backend's relay
// script posts the same text, three lines:
//
//   the calling document's own address
//   the command's name, as a JSON string
//   the arguments: "j" and their JSON text; an empty line stands for no
//   arguments
//
// A serialized address and JSON text never hold a raw line feed, so the
// first two line feeds end the first two lines. The relay reads nothing
// itself: the arguments line is the bridge's JSON text, read once, by the
// command that takes it.
//
// The name and address are read first and on their own: the call is checked
// against the access policy before its arguments, which may be large, are
// looked at.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/command.h"

namespace zelvo::shell {

inline constexpr std::string_view kUnreadableCallMessage = "o app não conseguiu ler a chamada do comando";

struct InvokeRequest {
  std::string command;
  std::string page;       // the calling document's address, as text
  std::string arguments;  // the undecoded arguments line; empty when the call carries none
};

// The call in `message`, or the refusal text: kCallTooLargeMessage for a
// message longer than kMaxCallBytes, kUnreadableCallMessage when it has no
// second line feed or its second line is not a JSON string.
Result<InvokeRequest> decode_invoke_request(std::string_view message);

// The arguments of a call, or nothing when they cannot be read: a line that
// is neither empty nor starts with "j". JSON text is passed on as it stands,
// for the command to decode (a JSON null counts as none, "{}").
std::optional<Arguments> decode_invoke_arguments(std::string_view arguments);

}  // namespace zelvo::shell
