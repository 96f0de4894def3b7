#include "url/url_parser.h"

#include <string>

#include "url/code_points.h"
#include "url/host.h"
#include "url/percent_encoding.h"
#include "url/utf8.h"

namespace zelvo::url {
namespace {

// The code point value that stands for "past the end of input".
constexpr int kEof = -1;

// A Windows drive letter: an ASCII alpha followed by ":" or "|". The
// normalized form only allows ":".
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}
// "Starts with a Windows drive letter": a drive letter that is the whole
// string or is followed by one of "/", "\", "?" or "#".
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  char third = s[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

bool is_single_dot_segment(std::string_view s) { return s == "." || ascii_iequals(s, "%2e"); }
bool is_double_dot_segment(std::string_view s) {
  return s == ".." || ascii_iequals(s, ".%2e") || ascii_iequals(s, "%2e.") ||
         ascii_iequals(s, "%2e%2e");
}

// What a state handler tells the main loop to do next.
enum class Step : unsigned char { Continue, Return, Fail };

// One run of the basic URL parser. The member names follow the standard's
// variables: `pointer` indexes `input` and `c` is the code point there; the
// parser only ever branches on ASCII, so it walks UTF-8 bytes and copies
// non-ASCII bytes through (percent-encoding them wherever the standard
// UTF-8 percent-encodes the code point they belong to).
class StateMachine {
 public:
  StateMachine(std::string input, const UrlRecord* base, UrlRecord& url,
               std::optional<ParserState> state_override)
      : input_(std::move(input)),
        base_(base),
        url_(url),
        state_override_(state_override),
        state_(state_override.value_or(ParserState::SchemeStart)) {}

  ParseOutcome run() {
    // 10. Keep running the state machine for each code point of input, and
    // once more for the EOF code point.
    for (;; ++pointer_) {
      int c = pointer_ < static_cast<std::ptrdiff_t>(input_.size())
                  ? static_cast<unsigned char>(input_[static_cast<size_t>(pointer_)])
                  : kEof;
      Step step = dispatch(c);
      if (step == Step::Fail) return ParseOutcome::Failure;
      if (step == Step::Return) return ParseOutcome::Success;
      // After a run that leaves pointer on the EOF code point, stop.
      if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) return ParseOutcome::Success;
    }
  }

 private:
  Step dispatch(int c) {
    switch (state_) {
      case ParserState::SchemeStart: return scheme_start_state(c);
      case ParserState::Scheme: return scheme_state(c);
      case ParserState::NoScheme: return no_scheme_state(c);
      case ParserState::SpecialRelativeOrAuthority: return special_relative_or_authority_state(c);
      case ParserState::PathOrAuthority: return path_or_authority_state(c);
      case ParserState::Relative: return relative_state(c);
      case ParserState::RelativeSlash: return relative_slash_state(c);
      case ParserState::SpecialAuthoritySlashes: return special_authority_slashes_state(c);
      case ParserState::SpecialAuthorityIgnoreSlashes:
        return special_authority_ignore_slashes_state(c);
      case ParserState::Authority: return authority_state(c);
      case ParserState::Host:
      case ParserState::Hostname: return host_state(c);
      case ParserState::Port: return port_state(c);
      case ParserState::File: return file_state(c);
      case ParserState::FileSlash: return file_slash_state(c);
      case ParserState::FileHost: return file_host_state(c);
      case ParserState::PathStart: return path_start_state(c);
      case ParserState::Path: return path_state(c);
      case ParserState::OpaquePath: return opaque_path_state(c);
      case ParserState::Query: return query_state(c);
      case ParserState::Fragment: return fragment_state(c);
    }
    return Step::Fail;
  }

  // The input after c.
  std::string_view remaining() const {
    size_t next = static_cast<size_t>(pointer_ + 1);
    return next <= input_.size() ? std::string_view(input_).substr(next) : std::string_view();
  }
  // The input from c on.
  std::string_view from_pointer() const {
    size_t at = static_cast<size_t>(pointer_);
    return at <= input_.size() ? std::string_view(input_).substr(at) : std::string_view();
  }
  bool special() const { return url_.is_special(); }
  bool is_special_backslash(int c) const { return c == '\\' && special(); }
  bool has_override() const { return state_override_.has_value(); }
  void go_back() { --pointer_; }

  Step scheme_start_state(int c) {
    // 1. If c is an ASCII alpha, append c, lowercased, to buffer, and set
    // state to scheme state.
    if (c != kEof && is_ascii_alpha(static_cast<char>(c))) {
      buffer_ += to_ascii_lower(static_cast<char>(c));
      state_ = ParserState::Scheme;
      return Step::Continue;
    }
    // 2. Otherwise, if state override is not given, set state to no scheme
    // state and decrease pointer by 1.
    if (!has_override()) {
      state_ = ParserState::NoScheme;
      go_back();
      return Step::Continue;
    }
    // 3. Otherwise, return failure.
    return Step::Fail;
  }

  Step scheme_state(int c) {
    // 1. If c is an ASCII alphanumeric, "+", "-" or ".", append c, lowercased.
    if (c != kEof && (is_ascii_alphanumeric(static_cast<char>(c)) || c == '+' || c == '-' ||
                      c == '.')) {
      buffer_ += to_ascii_lower(static_cast<char>(c));
      return Step::Continue;
    }
    // 2. Otherwise, if c is ":":
    if (c == ':') {
      if (has_override()) {
        // 2.1. A setter may not switch a URL between special and not
        // special, give a URL with credentials or a port the file scheme, or
        // take it away from a file URL with an empty host.
        if (url_.is_special() != is_special_scheme(buffer_)) return Step::Return;
        if ((url_.includes_credentials() || url_.port) && buffer_ == "file") return Step::Return;
        if (url_.scheme == "file" && url_.host_kind == HostKind::Empty) return Step::Return;
      }
      // 2.2. Set url's scheme to buffer.
      url_.scheme = buffer_;
      // 2.3. With a state override, drop a port that is now the default one.
      if (has_override()) {
        if (url_.port && url_.port == default_port(url_.scheme)) url_.port.reset();
        return Step::Return;
      }
      // 2.4. Set buffer to the empty string.
      buffer_.clear();
      if (url_.scheme == "file") {
        // 2.5. If url's scheme is "file", set state to file state.
        state_ = ParserState::File;
      } else if (special() && base_ && base_->scheme == url_.scheme) {
        // 2.6. A special URL relative to a base of the same scheme.
        state_ = ParserState::SpecialRelativeOrAuthority;
      } else if (special()) {
        // 2.7. Otherwise, if url is special, set state to special authority
        // slashes state.
        state_ = ParserState::SpecialAuthoritySlashes;
      } else if (remaining().starts_with('/')) {
        // 2.8. A non-special URL whose remaining input starts with "/".
        state_ = ParserState::PathOrAuthority;
        ++pointer_;
      } else {
        // 2.9. Otherwise, the URL has an opaque path.
        url_.has_opaque_path = true;
        url_.opaque_path.clear();
        state_ = ParserState::OpaquePath;
      }
      return Step::Continue;
    }
    // 3. Otherwise, if state override is not given, start over from the
    // first code point in no scheme state.
    if (!has_override()) {
      buffer_.clear();
      state_ = ParserState::NoScheme;
      pointer_ = -1;
      return Step::Continue;
    }
    // 4. Otherwise, return failure.
    return Step::Fail;
  }

  Step no_scheme_state(int c) {
    // 1. Without a base, or with a base that has an opaque path, only a
    // fragment can be resolved.
    if (!base_ || (base_->has_opaque_path && c != '#')) return Step::Fail;
    // 2. A fragment against a base with an opaque path.
    if (base_->has_opaque_path && c == '#') {
      url_.scheme = base_->scheme;
      url_.has_opaque_path = true;
      url_.opaque_path = base_->opaque_path;
      url_.query = base_->query;
      url_.fragment = "";
      state_ = ParserState::Fragment;
      return Step::Continue;
    }
    // 3.-4. Otherwise resolve relative to the base.
    state_ = base_->scheme != "file" ? ParserState::Relative : ParserState::File;
    go_back();
    return Step::Continue;
  }

  Step special_relative_or_authority_state(int c) {
    // 1. If c is "/" and remaining starts with "/", set state to special
    // authority ignore slashes state and increase pointer by 1.
    if (c == '/' && remaining().starts_with('/')) {
      state_ = ParserState::SpecialAuthorityIgnoreSlashes;
      ++pointer_;
    } else {
      // 2. Otherwise, set state to relative state and decrease pointer by 1.
      state_ = ParserState::Relative;
      go_back();
    }
    return Step::Continue;
  }

  Step path_or_authority_state(int c) {
    if (c == '/') {
      state_ = ParserState::Authority;
    } else {
      state_ = ParserState::Path;
      go_back();
    }
    return Step::Continue;
  }

  // Takes the base's host and port (and credentials) for a relative URL.
  void copy_base_authority() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host_kind = base_->host_kind;
    url_.host = base_->host;
    url_.port = base_->port;
  }

  Step relative_state(int c) {
    // 1.-2. Set url's scheme to base's scheme.
    url_.scheme = base_->scheme;
    // 3.-4. A "/" (or "\" in a special URL) starts a new path or authority.
    if (c == '/' || is_special_backslash(c)) {
      state_ = ParserState::RelativeSlash;
      return Step::Continue;
    }
    // 5. Otherwise, start from the base's authority, path and query.
    copy_base_authority();
    url_.path = base_->path;
    url_.query = base_->query;
    if (c == '?') {
      url_.query = "";
      state_ = ParserState::Query;
    } else if (c == '#') {
      url_.fragment = "";
      state_ = ParserState::Fragment;
    } else if (c != kEof) {
      url_.query.reset();
      url_.shorten_path();
      state_ = ParserState::Path;
      go_back();
    }
    return Step::Continue;
  }

  Step relative_slash_state(int c) {
    if (special() && (c == '/' || c == '\\')) {
      // 1. A second slash in a special URL starts the authority.
      state_ = ParserState::SpecialAuthorityIgnoreSlashes;
    } else if (c == '/') {
      // 2. Otherwise, if c is "/", set state to authority state.
      state_ = ParserState::Authority;
    } else {
      // 3. Otherwise, an absolute path on the base's authority.
      copy_base_authority();
      state_ = ParserState::Path;
      go_back();
    }
    return Step::Continue;
  }

  Step special_authority_slashes_state(int c) {
    if (c == '/' && remaining().starts_with('/')) {
      state_ = ParserState::SpecialAuthorityIgnoreSlashes;
      ++pointer_;
    } else {
      state_ = ParserState::SpecialAuthorityIgnoreSlashes;
      go_back();
    }
    return Step::Continue;
  }

  Step special_authority_ignore_slashes_state(int c) {
    // Any number of slashes and backslashes may stand before the authority.
    if (c != '/' && c != '\\') {
      state_ = ParserState::Authority;
      go_back();
    }
    return Step::Continue;
  }

  Step authority_state(int c) {
    // 1. If c is "@", what the buffer holds is credentials.
    if (c == '@') {
      // 1.2. A second "@" belongs to the credentials.
      if (at_sign_seen_) buffer_.insert(0, "%40");
      at_sign_seen_ = true;
      // 1.4. The first ":" separates the username from the password.
      for (char code_point : buffer_) {
        if (code_point == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        std::string& target = password_token_seen_ ? url_.password : url_.username;
        append_percent_encoded(target, static_cast<unsigned char>(code_point), EncodeSet::Userinfo);
      }
      // 1.5. Set buffer to the empty string.
      buffer_.clear();
      return Step::Continue;
    }
    // 2. The end of the authority: go back over it and parse it as a host.
    if (c == kEof || c == '/' || c == '?' || c == '#' || is_special_backslash(c)) {
      if (at_sign_seen_ && buffer_.empty()) return Step::Fail;
      pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = ParserState::Host;
      return Step::Continue;
    }
    // 3. Otherwise, append c to buffer.
    buffer_ += static_cast<char>(c);
    return Step::Continue;
  }

  Step host_state(int c) {
    // 1. A setter on a file URL goes through the file host state instead.
    if (has_override() && url_.scheme == "file") {
      go_back();
      state_ = ParserState::FileHost;
      return Step::Continue;
    }
    // 2. A ":" outside brackets ends the host and starts the port.
    if (c == ':' && !inside_brackets_) {
      if (buffer_.empty()) return Step::Fail;
      if (state_override_ == ParserState::Hostname) return Step::Fail;
      std::optional<Host> host =
          parse_host(buffer_, special() ? HostSyntax::Special : HostSyntax::Opaque);
      if (!host) return Step::Fail;
      url_.host_kind = host->kind;
      url_.host = std::move(host->serialized);
      buffer_.clear();
      state_ = ParserState::Port;
      return Step::Continue;
    }
    // 3. The end of the host.
    if (c == kEof || c == '/' || c == '?' || c == '#' || is_special_backslash(c)) {
      go_back();
      // 3.2. A special URL needs a host.
      if (special() && buffer_.empty()) return Step::Fail;
      // 3.3. A setter may not empty the host of a URL with credentials or a
      // port.
      if (has_override() && buffer_.empty() && (url_.includes_credentials() || url_.port)) {
        return Step::Return;
      }
      std::optional<Host> host =
          parse_host(buffer_, special() ? HostSyntax::Special : HostSyntax::Opaque);
      if (!host) return Step::Fail;
      url_.host_kind = host->kind;
      url_.host = std::move(host->serialized);
      buffer_.clear();
      state_ = ParserState::PathStart;
      if (has_override()) return Step::Return;
      return Step::Continue;
    }
    // 4. Otherwise, track brackets so that an IPv6 address keeps its colons.
    if (c == '[') inside_brackets_ = true;
    if (c == ']') inside_brackets_ = false;
    buffer_ += static_cast<char>(c);
    return Step::Continue;
  }

  Step port_state(int c) {
    // 1. If c is an ASCII digit, append c to buffer.
    if (c != kEof && is_ascii_digit(static_cast<char>(c))) {
      buffer_ += static_cast<char>(c);
      return Step::Continue;
    }
    // 2. The end of the port.
    if (c == kEof || c == '/' || c == '?' || c == '#' || is_special_backslash(c) ||
        has_override()) {
      if (!buffer_.empty()) {
        // 2.1. The port is a 16-bit decimal number; leading zeros are fine.
        uint32_t port = 0;
        for (char digit : buffer_) {
          port = port * 10 + static_cast<uint32_t>(digit - '0');
          if (port > 65535) return Step::Fail;
        }
        // 2.2. The scheme's default port is not kept.
        if (default_port(url_.scheme) == port) {
          url_.port.reset();
        } else {
          url_.port = static_cast<uint16_t>(port);
        }
        buffer_.clear();
        if (has_override()) return Step::Return;
      }
      // 2.3. If state override is given, then return failure.
      if (has_override()) return Step::Fail;
      state_ = ParserState::PathStart;
      go_back();
      return Step::Continue;
    }
    // 3. Otherwise, return failure.
    return Step::Fail;
  }

  Step file_state(int c) {
    // 1.-2. Set url's scheme to "file" and url's host to the empty string.
    url_.scheme = "file";
    url_.set_empty_host();
    // 3. If c is "/" or "\", set state to file slash state.
    if (c == '/' || c == '\\') {
      state_ = ParserState::FileSlash;
      return Step::Continue;
    }
    // 4. Relative to a file base: take its host, path and query.
    if (base_ && base_->scheme == "file") {
      url_.host_kind = base_->host_kind;
      url_.host = base_->host;
      url_.path = base_->path;
      url_.query = base_->query;
      if (c == '?') {
        url_.query = "";
        state_ = ParserState::Query;
      } else if (c == '#') {
        url_.fragment = "";
        state_ = ParserState::Fragment;
      } else if (c != kEof) {
        url_.query.reset();
        // A drive letter in the input replaces the base's whole path.
        if (!starts_with_windows_drive_letter(from_pointer())) {
          url_.shorten_path();
        } else {
          url_.path.clear();
        }
        state_ = ParserState::Path;
        go_back();
      }
      return Step::Continue;
    }
    // 5. Otherwise, set state to path state, and decrease pointer by 1.
    state_ = ParserState::Path;
    go_back();
    return Step::Continue;
  }

  Step file_slash_state(int c) {
    // 1. If c is "/" or "\", set state to file host state.
    if (c == '/' || c == '\\') {
      state_ = ParserState::FileHost;
      return Step::Continue;
    }
    // 2. Otherwise, an absolute path: it keeps the base's host, and its
    // drive letter unless the input brings its own.
    if (base_ && base_->scheme == "file") {
      url_.host_kind = base_->host_kind;
      url_.host = base_->host;
      if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path.empty() &&
          is_normalized_windows_drive_letter(base_->path[0])) {
        url_.path.push_back(base_->path[0]);
      }
    }
    state_ = ParserState::Path;
    go_back();
    return Step::Continue;
  }

  Step file_host_state(int c) {
    // 1. The end of the host.
    if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
      go_back();
      if (!has_override() && is_windows_drive_letter(buffer_)) {
        // 1.2. "file://C:/" has no host: the drive letter starts the path,
        // which the path state takes from buffer.
        state_ = ParserState::Path;
      } else if (buffer_.empty()) {
        // 1.3. An empty host.
        url_.set_empty_host();
        if (has_override()) return Step::Return;
        state_ = ParserState::PathStart;
      } else {
        // 1.4. A host; "localhost" means the empty host.
        std::optional<Host> host = parse_host(buffer_, HostSyntax::Special);
        if (!host) return Step::Fail;
        if (host->serialized == "localhost") {
          url_.set_empty_host();
        } else {
          url_.host_kind = host->kind;
          url_.host = std::move(host->serialized);
        }
        if (has_override()) return Step::Return;
        buffer_.clear();
        state_ = ParserState::PathStart;
      }
      return Step::Continue;
    }
    // 2. Otherwise, append c to buffer.
    buffer_ += static_cast<char>(c);
    return Step::Continue;
  }

  Step path_start_state(int c) {
    if (special()) {
      // 1. A special URL always has a path; a leading "/" or "\" is its
      // first separator.
      state_ = ParserState::Path;
      if (c != '/' && c != '\\') go_back();
    } else if (!has_override() && c == '?') {
      url_.query = "";
      state_ = ParserState::Query;
    } else if (!has_override() && c == '#') {
      url_.fragment = "";
      state_ = ParserState::Fragment;
    } else if (c != kEof) {
      state_ = ParserState::Path;
      if (c != '/') go_back();
    } else if (has_override() && !url_.has_host()) {
      // 5. Setting the pathname of a URL without a host to the empty string
      // leaves one empty segment.
      url_.path.emplace_back();
    }
    return Step::Continue;
  }

  Step path_state(int c) {
    // 1. The end of a segment.
    bool slash = c == '/' || is_special_backslash(c);
    if (c == kEof || slash || (!has_override() && (c == '?' || c == '#'))) {
      if (is_double_dot_segment(buffer_)) {
        // 1.2. ".." removes the last segment; at the end it leaves a
        // directory path ("/a/.." is "/").
        url_.shorten_path();
        if (!slash) url_.path.emplace_back();
      } else if (is_single_dot_segment(buffer_) && !slash) {
        // 1.3. A final "." also leaves a directory path.
        url_.path.emplace_back();
      } else if (!is_single_dot_segment(buffer_)) {
        // 1.4. A drive letter as a file URL's first segment is normalized
        // to "X:".
        if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) {
          buffer_[1] = ':';
        }
        url_.path.push_back(std::move(buffer_));
      }
      buffer_.clear();
      if (c == '?') {
        url_.query = "";
        state_ = ParserState::Query;
      }
      if (c == '#') {
        url_.fragment = "";
        state_ = ParserState::Fragment;
      }
      return Step::Continue;
    }
    // 2. Otherwise, UTF-8 percent-encode c using the path percent-encode set.
    append_percent_encoded(buffer_, static_cast<unsigned char>(c), EncodeSet::Path);
    return Step::Continue;
  }

  Step opaque_path_state(int c) {
    if (c == '?') {
      url_.query = "";
      state_ = ParserState::Query;
    } else if (c == '#') {
      url_.fragment = "";
      state_ = ParserState::Fragment;
    } else if (c == ' ') {
      // A space right before the query or fragment is encoded so that
      // removing them later cannot leave the path with a trailing space.
      std::string_view rest = remaining();
      if (rest.starts_with('?') || rest.starts_with('#')) {
        url_.opaque_path += "%20";
      } else {
        url_.opaque_path += ' ';
      }
    } else if (c != kEof) {
      append_percent_encoded(url_.opaque_path, static_cast<unsigned char>(c),
                             EncodeSet::C0Control);
    }
    return Step::Continue;
  }

  Step query_state(int c) {
    // 2. At "#" or the end, percent-encode what the buffer holds into the
    // query.
    if ((!has_override() && c == '#') || c == kEof) {
      EncodeSet set = special() ? EncodeSet::SpecialQuery : EncodeSet::Query;
      if (!url_.query) url_.query.emplace();
      append_percent_encoded(*url_.query, buffer_, set);
      buffer_.clear();
      if (c == '#') {
        url_.fragment = "";
        state_ = ParserState::Fragment;
      }
      return Step::Continue;
    }
    // 3. Otherwise, append c to buffer.
    buffer_ += static_cast<char>(c);
    return Step::Continue;
  }

  Step fragment_state(int c) {
    if (c != kEof) {
      if (!url_.fragment) url_.fragment.emplace();
      append_percent_encoded(*url_.fragment, static_cast<unsigned char>(c), EncodeSet::Fragment);
    }
    return Step::Continue;
  }

  std::string input_;
  const UrlRecord* base_;
  UrlRecord& url_;
  std::optional<ParserState> state_override_;
  ParserState state_;
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  std::ptrdiff_t pointer_ = 0;
};

// Steps 1 to 3 of the basic URL parser: trim C0 controls and spaces (only
// for a fresh URL) and drop tabs and newlines everywhere. Bytes that are
// not UTF-8 become U+FFFD.
std::string prepare_input(std::string_view input, bool trim) {
  if (trim) {
    while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
    while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);
  }
  std::string cleaned;
  cleaned.reserve(input.size());
  for (char c : input) {
    if (!is_ascii_tab_or_newline(c)) cleaned += c;
  }
  if (!is_valid_utf8(cleaned)) return replace_invalid_utf8(cleaned);
  return cleaned;
}

}  // namespace

ParseOutcome Parser::basic_parse(std::string_view input, const UrlRecord* base, UrlRecord& url,
                                 std::optional<ParserState> state_override) {
  StateMachine machine(prepare_input(input, !state_override.has_value()), base, url,
                       state_override);
  return machine.run();
}

}  // namespace zelvo::url
