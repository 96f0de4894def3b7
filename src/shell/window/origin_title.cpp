#include "shell/window/origin_title.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

#include "url/url.h"

namespace zelvo::shell {
namespace {

constexpr std::string_view kEllipsis = "…";
// An address told in place of an origin is kept to a few characters too.
constexpr std::size_t kMaxAddressShown = 60;

// Whether a character is left out of a shown title: controls, and the format
// characters that show nothing themselves but change what is around them
// (bidirectional overrides, isolates and marks, zero-width joiners and
// spaces, soft hyphens).
bool hidden_character(UChar32 c) {
  const int8_t type = u_charType(c);
  return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL) ||
         u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

void append(std::string& out, UChar32 c) {
  char bytes[U8_MAX_LENGTH];
  int32_t length = 0;
  UBool failed = false;
  U8_APPEND(bytes, length, U8_MAX_LENGTH, c, failed);
  if (!failed) out.append(bytes, static_cast<std::size_t>(length));
}

// At most `limit` characters of `text`, cleaned as page_title_shown() says.
std::string shown(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t characters = 0;
  bool pending_space = false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto size = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < size;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, size, c);
    if (c < 0) c = 0xfffd;
    if (u_isUWhiteSpace(c)) {
      pending_space = characters > 0;
      continue;
    }
    if (hidden_character(c)) continue;
    if (characters + (pending_space ? 1 : 0) >= limit) {
      out += kEllipsis;
      return out;
    }
    if (pending_space) {
      out += ' ';
      ++characters;
      pending_space = false;
    }
    append(out, c);
    ++characters;
  }
  return out;
}

}  // namespace

std::string page_title_shown(std::string_view title) { return shown(title, kMaxTitleBeforeOrigin); }

std::string title_with_origin(std::string_view page_title, std::string_view fallback, std::string_view origin) {
  std::string title = page_title_shown(page_title);
  if (title.empty()) title = page_title_shown(fallback);
  title += kTitleOriginSeparator;
  title += origin;
  return title;
}

std::optional<std::string> origin_of_address(std::string_view address) {
  auto url = url::URL::parse(address);
  if (!url || url->scheme() == "about") return std::nullopt;
  const url::Origin origin = url->origin();
  if (!origin.is_opaque()) return origin.serialize();
  return std::string(url->scheme()) + ":";
}

std::string origin_told_by_page(std::string_view told, std::string_view address) {
  // Only a real origin is taken from the page: one that reads back the same
  // as the origin of its own text.
  if (auto url = url::URL::parse(told)) {
    const url::Origin origin = url->origin();
    if (!origin.is_opaque() && origin.serialize() == told) return std::string(told);
  }
  return shown(address, kMaxAddressShown);
}

}  // namespace zelvo::shell
