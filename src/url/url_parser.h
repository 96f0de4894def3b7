#pragma once

// The basic URL parser of the URL Standard, as a state machine over a
// UrlRecord, and the conversions between UrlRecord and URL.

#include <optional>
#include <string_view>

#include "url/url.h"
#include "url/url_record.h"

namespace zelvo::url {

// The parser's states, named as in the standard; the URL API setters start
// the parser in one of them (a "state override").
enum class ParserState : unsigned char {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Hostname,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

enum class ParseOutcome : unsigned char { Success, Failure };

class Parser {
 public:
  // Runs the basic URL parser on `input`. Without `state_override`, `url`
  // must be a fresh record and `input` is trimmed first; with one, `url` is
  // the record to modify, as the URL API setters do.
  static ParseOutcome basic_parse(std::string_view input, const UrlRecord* base, UrlRecord& url,
                                  std::optional<ParserState> state_override = std::nullopt);

  static UrlRecord to_record(const URL& url);
  static URL from_record(const UrlRecord& record);
};

}  // namespace zelvo::url
