#include "conformance/wpt_json.h"

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace zelvo::conformance {
namespace {

int parse_hex4(std::string_view s) {
  int value = 0;
  for (char c : s) {
    value <<= 4;
    if (c >= '0' && c <= '9') {
      value |= c - '0';
    } else if (c >= 'a' && c <= 'f') {
      value |= c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      value |= c - 'A' + 10;
    } else {
      return -1;
    }
  }
  return value;
}

// The data holds JavaScript strings, some with unpaired surrogates. A
// browser turns those into U+FFFD when it hands the string to the URL
// parser (the USVString conversion); doing the same to the "\uXXXX" escapes
// lets a strict JSON reader take the file and gives the parser what a
// browser's parser sees.
std::string replace_lone_surrogate_escapes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    if (text[i + 1] != 'u' || i + 6 > text.size()) {
      // Any other escape, including "\\", is copied whole so that its second
      // character is not read as the start of another escape.
      out += text[i];
      out += text[i + 1];
      ++i;
      continue;
    }
    int unit = parse_hex4(std::string_view(text).substr(i + 2, 4));
    bool high = unit >= 0xD800 && unit <= 0xDBFF;
    bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (high && i + 12 <= text.size() && text[i + 6] == '\\' && text[i + 7] == 'u') {
      int next = parse_hex4(std::string_view(text).substr(i + 8, 4));
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out.append(text, i, 12);
        i += 11;
        continue;
      }
    }
    if (high || low) {
      out += "\\uFFFD";
    } else {
      out.append(text, i, 6);
    }
    i += 5;
  }
  return out;
}

}  // namespace

std::optional<nlohmann::json> read_wpt_json(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json data = nlohmann::json::parse(replace_lone_surrogate_escapes(text.str()), nullptr,
                                              /*allow_exceptions=*/false);
  if (data.is_discarded() || !data.is_array()) return std::nullopt;
  return data;
}

}  // namespace zelvo::conformance
