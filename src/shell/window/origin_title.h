#pragma once

// The title of a window that names the origin of the page it shows: a popup,
// whose page may come from any site and may call itself anything, "Zelvo"
// included. The origin stands where a browser's address bar would: after the
// page's own title, which is kept short enough to leave it in sight, and
// without the invisible characters that could reorder or hide it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::shell {

// The longest page title shown before the origin, in characters.
inline constexpr std::size_t kMaxTitleBeforeOrigin = 40;
inline constexpr std::string_view kTitleOriginSeparator = " — ";

// "<page title> — <origin>", the page title as page_title_shown() gives it;
// "<fallback> — <origin>" while the page has no title.
std::string title_with_origin(std::string_view page_title, std::string_view fallback, std::string_view origin);

// A page's title as a window shows it: control and format characters (the
// bidirectional overrides and isolates, zero-width characters) dropped, runs
// of white space made one space, the ends trimmed, at most
// kMaxTitleBeforeOrigin characters (a longer title ends in "…"). Bytes that
// are not UTF-8 become U+FFFD.
std::string page_title_shown(std::string_view title);

// How a page's address names its origin: the serialized origin of a page with
// one ("https://site", "http://127.0.0.1:8080"; a blob: URL's creator's),
// the scheme and its colon for a page without one ("data:"). Nothing for an
// about: page (about:blank, about:srcdoc) or an address that does not parse:
// such a document takes its origin from the document that made it, which
// only the page itself can tell (see origin_told_by_page()).
std::optional<std::string> origin_of_address(std::string_view address);

// The origin that a document told of itself (its self.origin: a serialized
// origin, or "null" for an opaque one), as a title shows it; `address` stands
// for an opaque or unreadable one.
std::string origin_told_by_page(std::string_view told, std::string_view address);

}  // namespace zelvo::shell
