#pragma once

// The token that the GTK backend's relay puts in front of every call: a
// random name for that one call, on a line of its own before the call text
// (invoke_request.h). Native code asks a page in the relay's world whether it
// sent the call of that token, which page script can neither see nor answer.

#include <cstddef>
#include <optional>
#include <string_view>

namespace zelvo::shell {

// A token is 32 lower-case hexadecimal digits (128 random bits).
inline constexpr std::size_t kInvokeTokenLength = 32;

struct TokenedCall {
  std::string_view token;
  std::string_view call;  // the rest of the message, for decode_invoke_request
};

// The token and the call of `message`, or nothing when it does not start
// with a well-formed token followed by a line feed.
std::optional<TokenedCall> split_invoke_token(std::string_view message);

}  // namespace zelvo::shell
