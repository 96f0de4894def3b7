/*
 * Splits a message into its token and call, both views into `message`, whose text must outlive
 * them.
 */
#include "shell/invoke/invoke_token.h"

#include <algorithm>

namespace zelvo::shell {

std::optional<TokenedCall> split_invoke_token(std::string_view message) {
  // At least 33 bytes are needed; checking the size first keeps index 32 in range.
  if (message.size() <= kInvokeTokenLength || message[kInvokeTokenLength] != '\n') return std::nullopt;
  const std::string_view token = message.substr(0, kInvokeTokenLength);
  const bool hexadecimal =
      std::all_of(token.begin(), token.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
  if (!hexadecimal) return std::nullopt;
  return TokenedCall{token, message.substr(kInvokeTokenLength + 1)};
}

}  // namespace zelvo::shell
