/*
 * Keeps a URL as one serialized string, href_, with offsets that mark where each component lies.
 * Parser::from_record writes that string and its offsets from a UrlRecord, and Parser::to_record
 * cuts it back into a record. The getters are slices of href_, while the component setters convert
 * to a record, change it and serialize it again, so the string and offsets always change together.
 * Parsing follows the same path through Parser::basic_parse, and origins are derived from the
 * finished URL.
 */
#include "url/url.h"

#include <utility>

#include "url/code_points.h"
#include "url/percent_encoding.h"
#include "url/url_parser.h"
#include "url/url_record.h"

namespace zelvo::url {

// ---------------------------------------------------------------------------
// Special schemes and the URL record.

bool is_special_scheme(std::string_view scheme) {
  // The comparison is case-sensitive, so the scheme has to be lower-case already: "HTTP" is not
  // recognized.
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

// "file" is special but has no port, so it yields nothing, just like an unknown scheme.
std::optional<uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// An empty segment list gives "", while a single empty segment gives "/"; the two stay distinct.
std::string UrlRecord::serialize_path() const {
  if (has_opaque_path) return opaque_path;
  std::string out;
  for (const std::string& segment : path) {
    out += '/';
    out += segment;
  }
  return out;
}

void UrlRecord::shorten_path() {
  // A file URL keeps its drive letter: "file:///C:/.." is "file:///C:/".
  if (scheme == "file" && path.size() == 1 && path[0].size() == 2 &&
      is_ascii_alpha(path[0][0]) && path[0][1] == ':') {
    // Only a lone segment of exactly a letter and ":" is kept. With the path "C:", "a" the last
    // segment is still removed, and the next call stops here.
    return;
  }
  if (!path.empty()) path.pop_back();
}

// ---------------------------------------------------------------------------
// Conversions between the record and the serialized form.

URL Parser::from_record(const UrlRecord& record) {
  // The URL serializer, noting where each component lands.
  URL url;
  std::string& out = url.href_;
  out.reserve(record.scheme.size() + record.host.size() + 32);
  out += record.scheme;
  url.scheme_end_ = static_cast<uint32_t>(out.size());
  out += ':';
  if (record.has_host()) {
    out += "//";
    url.username_start_ = static_cast<uint32_t>(out.size());
    out += record.username;
    url.username_end_ = static_cast<uint32_t>(out.size());
    // The ":" falls between the username's end and the password's start, so neither getter returns
    // it.
    if (!record.password.empty()) out += ':';
    url.password_start_ = static_cast<uint32_t>(out.size());
    out += record.password;
    url.password_end_ = static_cast<uint32_t>(out.size());
    if (record.includes_credentials()) out += '@';
    url.host_start_ = static_cast<uint32_t>(out.size());
    out += record.host;
    url.host_end_ = static_cast<uint32_t>(out.size());
    if (record.port) {
      out += ':';
      out += std::to_string(*record.port);
    }
  } else {
    uint32_t here = static_cast<uint32_t>(out.size());
    // With no host, these ranges are all empty at the same place, so the getters return empty
    // views without a special case.
    url.username_start_ = url.username_end_ = url.password_start_ = url.password_end_ = here;
    url.host_start_ = url.host_end_ = here;
    // Without a host, a path that starts with an empty segment would read
    // as an authority ("web+demo://x"); "/." keeps it a path.
    if (!record.has_opaque_path && record.path.size() > 1 && record.path[0].empty()) {
      // The path "", "x" is written as "web+demo:/.//x". path_start_ is taken after this prefix,
      // so pathname() returns "//x" and to_record gets the same two segments back.
      out += "/.";
    }
  }
  url.path_start_ = static_cast<uint32_t>(out.size());
  if (record.has_opaque_path) {
    out += record.opaque_path;
  } else {
    for (const std::string& segment : record.path) {
      out += '/';
      out += segment;
    }
  }
  if (record.query) {
    url.query_start_ = static_cast<uint32_t>(out.size());
    out += '?';
    out += *record.query;
  }
  if (record.fragment) {
    url.fragment_start_ = static_cast<uint32_t>(out.size());
    out += '#';
    out += *record.fragment;
  }
  // The port is kept as a number too, because no offset marks its text in href_.
  url.port_ = record.port;
  url.host_kind_ = record.host_kind;
  url.has_opaque_path_ = record.has_opaque_path;
  return url;
}

// The inverse of from_record. It copies every string out of href_, so a setter can change the
// record freely and leave the URL untouched if parsing fails.
UrlRecord Parser::to_record(const URL& url) {
  UrlRecord record;
  record.scheme = std::string(url.scheme());
  record.username = std::string(url.username());
  record.password = std::string(url.password());
  record.host_kind = url.host_kind_;
  record.host = std::string(url.hostname());
  record.port = url.port_;
  record.has_opaque_path = url.has_opaque_path_;
  std::string path = url.pathname();
  if (url.has_opaque_path_) {
    record.opaque_path = std::move(path);
  } else if (!path.empty()) {
    // The serialized path is "/" before each segment.
    size_t start = 1;
    // "/a/" gives "a" and then "": the slash at 2 ends the first segment, and the search from 3
    // finds none, so the empty rest is pushed. Dropping that last segment would lose the trailing
    // slash.
    while (true) {
      size_t slash = path.find('/', start);
      if (slash == std::string::npos) {
        record.path.push_back(path.substr(start));
        break;
      }
      record.path.push_back(path.substr(start, slash - start));
      start = slash + 1;
    }
  }
  if (std::optional<std::string_view> query = url.query()) record.query = std::string(*query);
  if (std::optional<std::string_view> fragment = url.fragment()) {
    record.fragment = std::string(*fragment);
  }
  return record;
}

// ---------------------------------------------------------------------------
// Parsing and the getters.

std::optional<URL> URL::parse(std::string_view input, const URL* base) {
  UrlRecord record;
  std::optional<UrlRecord> base_record;
  // The parser works on records, so the base is unpacked first; without a base it receives a null
  // pointer.
  if (base) base_record = Parser::to_record(*base);
  if (Parser::basic_parse(input, base_record ? &*base_record : nullptr, record) !=
      ParseOutcome::Success) {
    return std::nullopt;
  }
  return Parser::from_record(record);
}

// The base must be a valid URL by itself, even when `input` is absolute; otherwise the whole parse
// fails.
std::optional<URL> URL::parse(std::string_view input, std::string_view base) {
  std::optional<URL> base_url = parse(base);
  if (!base_url) return std::nullopt;
  return parse(input, &*base_url);
}

std::string URL::serialize(bool exclude_fragment) const {
  // Cutting at the fragment offset removes the "#" as well.
  if (exclude_fragment && fragment_start_ != kAbsent) return href_.substr(0, fragment_start_);
  return href_;
}

// The getters that return a string_view point into href_, so their result must not be used after
// the URL is changed or destroyed.
std::string_view URL::scheme() const { return std::string_view(href_).substr(0, scheme_end_); }

// One character more than scheme(), to take in the ":".
std::string URL::protocol() const { return href_.substr(0, scheme_end_ + 1); }

std::string_view URL::username() const {
  return std::string_view(href_).substr(username_start_, username_end_ - username_start_);
}

std::string_view URL::password() const {
  return std::string_view(href_).substr(password_start_, password_end_ - password_start_);
}

std::string_view URL::hostname() const {
  return std::string_view(href_).substr(host_start_, host_end_ - host_start_);
}

std::string URL::host() const {
  std::string out(hostname());
  if (port_) {
    out += ':';
    out += std::to_string(*port_);
  }
  return out;
}

std::string URL::port() const { return port_ ? std::to_string(*port_) : std::string(); }

std::string URL::pathname() const {
  // The path ends at whichever delimiter comes first. A query precedes the fragment in href_, so
  // its offset is tested first.
  uint32_t end = query_start_ != kAbsent      ? query_start_
                 : fragment_start_ != kAbsent ? fragment_start_
                                              : static_cast<uint32_t>(href_.size());
  return href_.substr(path_start_, end - path_start_);
}

std::optional<std::string_view> URL::query() const {
  if (query_start_ == kAbsent) return std::nullopt;
  uint32_t end = fragment_start_ != kAbsent ? fragment_start_ : static_cast<uint32_t>(href_.size());
  // Skips the "?" and stops before the "#": with offsets 17 and 19 it takes one character from 18.
  return std::string_view(href_).substr(query_start_ + 1, end - query_start_ - 1);
}

std::optional<std::string_view> URL::fragment() const {
  if (fragment_start_ == kAbsent) return std::nullopt;
  return std::string_view(href_).substr(fragment_start_ + 1);
}

std::string URL::search() const {
  std::optional<std::string_view> q = query();
  // An absent query and an empty one both give "" here; query() is the getter that tells them
  // apart. hash() does the same for fragments.
  if (!q || q->empty()) return std::string();
  return "?" + std::string(*q);
}

std::string URL::hash() const {
  std::optional<std::string_view> f = fragment();
  if (!f || f->empty()) return std::string();
  return "#" + std::string(*f);
}

bool URL::is_special() const { return is_special_scheme(scheme()); }

// ---------------------------------------------------------------------------
// Origins.

Origin Origin::tuple(std::string scheme, std::string host, std::optional<uint16_t> port) {
  // The default port is dropped while `scheme` is still intact, before it is moved. "https" with
  // 443 is stored without a port, while 443 with "http" is kept, so comparing and serializing need
  // no further check.
  Origin origin;
  // A port equal to the scheme's default is the same origin as no port.
  if (port && port == default_port(scheme)) port.reset();
  origin.scheme_ = std::move(scheme);
  origin.host_ = std::move(host);
  origin.port_ = port;
  origin.opaque_ = false;
  return origin;
}

std::string Origin::serialize() const {
  if (opaque_) return "null";
  std::string out = scheme_ + "://" + host_;
  if (port_) {
    out += ':';
    out += std::to_string(*port_);
  }
  return out;
}

bool Origin::is_same_origin(const Origin& other) const {
  // An opaque origin equals nothing, not even itself, so two "null" serializations do not mean the
  // same origin.
  if (opaque_ || other.opaque_) return false;
  return scheme_ == other.scheme_ && host_ == other.host_ && port_ == other.port_;
}

Origin URL::origin() const {
  std::string_view s = scheme();
  if (s == "blob") {
    // A blob URL's origin is that of the URL in its path, for http(s) only.
    std::optional<URL> inner = parse(pathname());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
    return Origin();
  }
  if (s == "ftp" || s == "http" || s == "https" || s == "ws" || s == "wss") {
    return Origin::tuple(std::string(s), std::string(hostname()), port_);
  }
  // file URLs and every other scheme have an opaque origin.
  return Origin();
}

// ---------------------------------------------------------------------------
// The setters. Each runs the parser on a record of this URL and, when that
// succeeds, replaces the URL with the result.

namespace {

// "Strip trailing spaces from an opaque path": once the query and the
// fragment are gone, an opaque path may not end in a space.
void strip_trailing_spaces_from_opaque_path(UrlRecord& record) {
  // Spaces inside the path stay as long as a query or fragment follows them, so set_search and
  // set_hash call this only after clearing their own part.
  if (!record.has_opaque_path || record.fragment || record.query) return;
  while (!record.opaque_path.empty() && record.opaque_path.back() == ' ') {
    record.opaque_path.pop_back();
  }
}

}  // namespace

// Parses without a base, so a relative value is refused. The URL is replaced only after success.
bool URL::set_href(std::string_view value) {
  std::optional<URL> parsed = parse(value);
  if (!parsed) return false;
  *this = std::move(*parsed);
  return true;
}

bool URL::set_protocol(std::string_view value) {
  UrlRecord record = Parser::to_record(*this);
  std::string input(value);
  // The scheme ends at a ":", so one is added for a value such as "https".
  input += ':';
  if (Parser::basic_parse(input, nullptr, record, ParserState::SchemeStart) !=
      ParseOutcome::Success) {
    return false;
  }
  *this = Parser::from_record(record);
  return true;
}

bool URL::set_username(std::string_view value) {
  UrlRecord record = Parser::to_record(*this);
  // The record decides whether this URL can carry credentials at all; set_password and set_port
  // ask the same question.
  if (record.cannot_have_username_password_port()) return false;
  record.username.clear();
  // Encodes without running the parser. "a:b" becomes "a%3Ab", so the value cannot be mistaken for
  // a username and password. "%" is not in this set, so existing escapes such as "%41" stay as
  // they are.
  append_percent_encoded(record.username, value, EncodeSet::Userinfo);
  *this = Parser::from_record(record);
  return true;
}

bool URL::set_password(std::string_view value) {
  UrlRecord record = Parser::to_record(*this);
  if (record.cannot_have_username_password_port()) return false;
  record.password.clear();
  append_percent_encoded(record.password, value, EncodeSet::Userinfo);
  *this = Parser::from_record(record);
  return true;
}

bool URL::set_host(std::string_view value) {
  // An opaque path leaves no place for a host, so such a URL is refused before any work is done.
  if (has_opaque_path_) return false;
  UrlRecord record = Parser::to_record(*this);
  if (Parser::basic_parse(value, nullptr, record, ParserState::Host) != ParseOutcome::Success) {
    return false;
  }
  *this = Parser::from_record(record);
  return true;
}

bool URL::set_hostname(std::string_view value) {
  if (has_opaque_path_) return false;
  UrlRecord record = Parser::to_record(*this);
  if (Parser::basic_parse(value, nullptr, record, ParserState::Hostname) !=
      ParseOutcome::Success) {
    return false;
  }
  *this = Parser::from_record(record);
  return true;
}

bool URL::set_port(std::string_view value) {
  UrlRecord record = Parser::to_record(*this);
  if (record.cannot_have_username_password_port()) return false;
  // An empty value removes the port without involving the parser.
  if (value.empty()) {
    record.port.reset();
  } else if (Parser::basic_parse(value, nullptr, record, ParserState::Port) !=
             ParseOutcome::Success) {
    return false;
  }
  *this = Parser::from_record(record);
  return true;
}

bool URL::set_pathname(std::string_view value) {
  if (has_opaque_path_) return false;
  UrlRecord record = Parser::to_record(*this);
  // The old segments are cleared first, so the parser starts from an empty path in the record.
  record.path.clear();
  if (Parser::basic_parse(value, nullptr, record, ParserState::PathStart) !=
      ParseOutcome::Success) {
    return false;
  }
  *this = Parser::from_record(record);
  return true;
}

bool URL::set_search(std::string_view value) {
  UrlRecord record = Parser::to_record(*this);
  // An empty value removes the query entirely, whereas "?" alone gets past this branch and leaves
  // a query that is present but empty.
  if (value.empty()) {
    record.query.reset();
    strip_trailing_spaces_from_opaque_path(record);
    *this = Parser::from_record(record);
    return true;
  }
  if (value.front() == '?') value.remove_prefix(1);
  // Discards the old text and marks the query as present before the parser runs in its Query
  // state.
  record.query = "";
  if (Parser::basic_parse(value, nullptr, record, ParserState::Query) != ParseOutcome::Success) {
    return false;
  }
  *this = Parser::from_record(record);
  return true;
}

bool URL::set_hash(std::string_view value) {
  UrlRecord record = Parser::to_record(*this);
  // Mirrors set_search: "" removes the fragment and may expose trailing spaces in an opaque path,
  // while "#" alone sets an empty fragment.
  if (value.empty()) {
    record.fragment.reset();
    strip_trailing_spaces_from_opaque_path(record);
    *this = Parser::from_record(record);
    return true;
  }
  if (value.front() == '#') value.remove_prefix(1);
  record.fragment = "";
  if (Parser::basic_parse(value, nullptr, record, ParserState::Fragment) != ParseOutcome::Success) {
    return false;
  }
  *this = Parser::from_record(record);
  return true;
}

}  // namespace zelvo::url
