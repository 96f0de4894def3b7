/*
 * Picks the URIs out of a command line by the characters before the first colon, without parsing
 * the rest.
 */
#include "shell/desktop/launch_arguments.h"

namespace zelvo::shell {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool looks_like_uri(std::string_view argument) {
  const auto colon = argument.find(':');
  // The colon's index is the scheme's length, so this refuses ":x" as well as "C:", and front()
  // below has a character to read.
  if (colon == std::string_view::npos || colon < 2) return false;
  if (!is_alpha(argument.front())) return false;
  for (char c : argument.substr(1, colon - 1)) {
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

std::vector<std::string> launch_arguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> kept;
  // front() on an empty vector is undefined behaviour.
  if (arguments.empty()) return kept;
  kept.push_back(arguments.front());
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (looks_like_uri(arguments[i])) kept.push_back(arguments[i]);
  }
  return kept;
}

}  // namespace zelvo::shell
