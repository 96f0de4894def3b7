/*
 * Fills and processes an init dictionary in two passes. First the components that the init leaves
 * open are inherited from the parsed base URL; then the given ones are processed and overwrite
 * what is there. A pattern's own text is kept apart from a stripped delimiter, while URL input
 * goes through the canonicalizers, any of whose errors ends the work. The protocol comes before
 * the port and pathname, which depend on it.
 */
#include "url/pattern/init.h"

#include "url/pattern/canonicalize.h"
#include "url/pattern/code_points.h"
#include "url/pattern/pattern_string.h"

namespace zelvo::url::pattern {
namespace {

std::string process_base_url_string(std::string_view input, InitType type) {
  // Base URL text is literal, so inside a pattern its syntax characters are escaped: "a+b" becomes
  // "a\+b".
  if (type != InitType::Pattern) return std::string(input);
  return escape_pattern_text(input);
}

bool is_absolute_pathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::Url) return false;
  if (input.size() < 2) return false;
  // A pattern may also open with an escaped slash, "\/", or a group that begins with one, "{/".
  // Both are absolute too.
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

Result<std::string> process_protocol(std::string_view value, InitType type) {
  // Both "https:" and "https" are accepted; one trailing colon is dropped for patterns and inputs
  // alike.
  if (value.ends_with(':')) value.remove_suffix(1);
  if (type == InitType::Pattern) return std::string(value);
  return canonicalize_protocol(value);
}

Result<std::string> process_username(std::string_view value, InitType type) {
  if (type == InitType::Pattern) return std::string(value);
  return canonicalize_username(value);
}

Result<std::string> process_password(std::string_view value, InitType type) {
  if (type == InitType::Pattern) return std::string(value);
  return canonicalize_password(value);
}

Result<std::string> process_hostname(std::string_view value, InitType type) {
  if (type == InitType::Pattern) return std::string(value);
  return canonicalize_hostname(value);
}

Result<std::string> process_port(std::string_view value, std::string_view protocol, InitType type) {
  if (type == InitType::Pattern) return std::string(value);
  return canonicalize_port(value, protocol);
}

Result<std::string> process_pathname(std::string_view value, std::string_view protocol, InitType type) {
  if (type == InitType::Pattern) return std::string(value);
  // An absent protocol is treated like a special one, so the value is canonicalized as a path and
  // not as an opaque string.
  if (protocol.empty() || is_special_scheme(protocol)) return canonicalize_pathname(value);
  return canonicalize_opaque_pathname(value);
}

Result<std::string> process_search(std::string_view value, InitType type) {
  // Drops one leading "?" before the type is looked at, so "?q=1" and "q=1" mean the same in
  // patterns and inputs.
  if (value.starts_with('?')) value.remove_prefix(1);
  if (type == InitType::Pattern) return std::string(value);
  return canonicalize_search(value);
}

Result<std::string> process_hash(std::string_view value, InitType type) {
  if (value.starts_with('#')) value.remove_prefix(1);
  if (type == InitType::Pattern) return std::string(value);
  return canonicalize_hash(value);
}

// Stores a processed value, or passes on the error.
bool assign(std::optional<std::string>& slot, Result<std::string> value, Error& error) {
  // The slot keeps its former value on failure, and the caller returns the error at once.
  if (!value) {
    error = value.error();
    return false;
  }
  slot = std::move(*value);
  return true;
}

}  // namespace

std::string escape_pattern_text(std::string_view input) {
  // Escaping works on code points, hence the conversion there and back.
  return to_utf8(escape_pattern_string(to_code_points(input)));
}

Result<URLPatternInit> process_init(const URLPatternInit& init, InitType type, StartFrom start) {
  URLPatternInit result;
  if (start == StartFrom::EmptyStrings) {
    result.protocol = result.username = result.password = result.hostname = "";
    result.port = result.pathname = result.search = result.hash = "";
  }
  Error error;
  std::optional<URL> base_url;
  if (init.base_url) {
    base_url = URL::parse(*init.base_url);
    if (!base_url) return make_error("invalid base URL \"" + *init.base_url + "\"");
    const URL& base = *base_url;
    if (!init.protocol) result.protocol = process_base_url_string(base.scheme(), type);
    // Credentials are never inherited by a pattern, so a base URL that has them does not make the
    // pattern demand them.
    if (type != InitType::Pattern && !init.protocol && !init.hostname && !init.port && !init.username) {
      result.username = process_base_url_string(base.username(), type);
    }
    if (type != InitType::Pattern && !init.protocol && !init.hostname && !init.port && !init.username &&
        !init.password) {
      result.password = process_base_url_string(base.password(), type);
    }
    if (!init.protocol && !init.hostname) {
      // An absent host, query or fragment in the base is inherited as the empty string and so
      // counts as set.
      result.hostname = process_base_url_string(base.has_host() ? base.hostname() : "", type);
    }
    if (!init.protocol && !init.hostname && !init.port) {
      result.port = process_base_url_string(base.port(), type);
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname) {
      result.pathname = process_base_url_string(base.pathname(), type);
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search) {
      result.search = process_base_url_string(base.query().value_or(""), type);
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search && !init.hash) {
      result.hash = process_base_url_string(base.fragment().value_or(""), type);
    }
  }
  if (init.protocol && !assign(result.protocol, process_protocol(*init.protocol, type), error)) return error;
  if (init.username && !assign(result.username, process_username(*init.username, type), error)) return error;
  if (init.password && !assign(result.password, process_password(*init.password, type), error)) return error;
  if (init.hostname && !assign(result.hostname, process_hostname(*init.hostname, type), error)) return error;
  // Read from the result, not from the init, so that an inherited protocol counts as well. It is
  // empty if neither gave one.
  const std::string protocol = result.protocol.value_or("");
  if (init.port && !assign(result.port, process_port(*init.port, protocol, type), error)) return error;
  if (init.pathname) {
    std::string pathname = *init.pathname;
    // A relative pathname resolves against the base URL's directory.
    if (base_url && !base_url->has_opaque_path() && !is_absolute_pathname(pathname, type)) {
      // The base path is escaped before joining and the init's part is not, so only the latter can
      // act as pattern syntax. For the base path "/a/b" and the pathname "c", the last slash is at
      // 2 and the result is "/a/c".
      const std::string base_path = process_base_url_string(base_url->pathname(), type);
      const size_t slash = base_path.rfind('/');
      if (slash != std::string::npos) pathname = base_path.substr(0, slash + 1) + pathname;
    }
    // Runs on the joined path, so that for URL input the canonicalizer sees the whole of it.
    if (!assign(result.pathname, process_pathname(pathname, protocol, type), error)) return error;
  }
  if (init.search && !assign(result.search, process_search(*init.search, type), error)) return error;
  if (init.hash && !assign(result.hash, process_hash(*init.hash, type), error)) return error;
  return result;
}

}  // namespace zelvo::url::pattern
