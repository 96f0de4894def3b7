/*
 * Turns a query string into name/value pairs and back. Parsing cuts out the raw pieces first and
 * decodes each afterwards, so an escaped `&` or `=` stays part of its text. Serializing escapes
 * byte by byte, so a separator inside a name or value cannot be mistaken for a real one.
 */
#include "url/www_form_urlencoded.h"

#include "url/code_points.h"
#include "url/percent_encoding.h"
#include "url/utf8.h"

namespace zelvo::url {
namespace {

std::string decode_form_component(std::string_view text) {
  std::string spaced(text);
  // Runs before percent-decoding, so that `%2B` ends up as a literal plus and not as a space.
  for (char& c : spaced) {
    if (c == '+') c = ' ';
  }
  // UTF-8 decode without BOM or fail turns broken sequences into U+FFFD.
  return replace_invalid_utf8(percent_decode(spaced));
}

void append_form_component(std::string& out, std::string_view text) {
  static constexpr char kUpperHex[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    if (c == ' ') {
      out += '+';
    } else if (is_ascii_alphanumeric(static_cast<char>(c)) || c == '*' || c == '-' || c == '.' ||
               c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kUpperHex[c >> 4];
      out += kUpperHex[c & 0xF];
    }
  }
}

}  // namespace

FormFields parse_form_urlencoded(std::string_view query) {
  FormFields fields;
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    std::string_view sequence = query.substr(start, end - start);
    if (!sequence.empty()) {
      size_t equals = sequence.find('=');
      std::string_view name = sequence.substr(0, equals);
      std::string_view value =
          equals == std::string_view::npos ? std::string_view() : sequence.substr(equals + 1);
      fields.emplace_back(decode_form_component(name), decode_form_component(value));
    }
    start = end + 1;
  }
  return fields;
}

std::string serialize_form_urlencoded(const FormFields& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    // Even a pair with an empty name and value writes "=", so `out` is empty here just for the
    // first pair.
    if (!out.empty()) out += '&';
    append_form_component(out, name);
    out += '=';
    append_form_component(out, value);
  }
  return out;
}

}  // namespace zelvo::url
