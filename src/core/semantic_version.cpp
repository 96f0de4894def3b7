/*
 * Cuts a version text from the back: build metadata after the first "+", then the pre-release part
 * after the first "-", and what remains must be three numbers. Each piece is checked as it is cut
 * off, and the first bad one ends the parse with an error that quotes the whole input. Nothing is
 * trimmed or defaulted, so "1.2" fails.
 */
#include "core/semantic_version.h"

#include <charconv>

namespace zelvo {
namespace {

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-].
bool is_identifier_list(std::string_view text) {
  if (text.empty()) return false;
  size_t start = 0;
  for (;;) {
    size_t dot = text.find('.', start);
    std::string_view part = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
    // Also catches a trailing dot: "rc." gives "rc", then an empty part.
    if (part.empty()) return false;
    for (char c : part) {
      if (!is_identifier_char(c)) return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// A numeric identifier: decimal digits, no leading zero unless it is "0".
bool parse_number(std::string_view text, uint64_t& out) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  auto invalid = [&] { return make_error("invalid semantic version \"" + std::string(text) + "\""); };
  SemanticVersion version;

  std::string_view core = text;
  // "+" is cut before "-" because metadata may hold hyphens: "1.0.0+a-b" has metadata "a-b" and no
  // pre-release part.
  if (size_t plus = core.find('+'); plus != std::string_view::npos) {
    version.build_metadata = std::string(core.substr(plus + 1));
    if (!is_identifier_list(version.build_metadata)) return invalid();
    core = core.substr(0, plus);
  }
  if (size_t dash = core.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(core.substr(dash + 1));
    if (!is_identifier_list(version.pre_release)) return invalid();
    core = core.substr(0, dash);
  }

  size_t first = core.find('.');
  size_t second = first == std::string_view::npos ? first : core.find('.', first + 1);
  if (second == std::string_view::npos) return invalid();
  if (!parse_number(core.substr(0, first), version.major) ||
      !parse_number(core.substr(first + 1, second - first - 1), version.minor) ||
      !parse_number(core.substr(second + 1), version.patch)) {
    return invalid();
  }
  return version;
}

}  // namespace zelvo
