#pragma once

// The URL record of the URL Standard, spelled out field by field. The parser
// works on this form; URL keeps the compact serialized form and converts
// when a setter needs to run the parser again.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"

namespace zelvo::url {

// The special schemes and their default ports; file has none.
bool is_special_scheme(std::string_view scheme);
std::optional<uint16_t> default_port(std::string_view scheme);

struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  HostKind host_kind = HostKind::None;  // None stands for the null host
  std::string host;                     // serialized host
  std::optional<uint16_t> port;
  // A URL has either a list of path segments or one opaque path string.
  bool has_opaque_path = false;
  std::vector<std::string> path;
  std::string opaque_path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool is_special() const { return is_special_scheme(scheme); }
  bool has_host() const { return host_kind != HostKind::None; }
  bool includes_credentials() const { return !username.empty() || !password.empty(); }
  bool cannot_have_username_password_port() const {
    return !has_host() || host.empty() || scheme == "file";
  }
  void set_empty_host() {
    host_kind = HostKind::Empty;
    host.clear();
  }

  // The path serializer: the opaque path, or "/" before each segment.
  std::string serialize_path() const;
  // Removes the last path segment, except a file URL's drive letter.
  void shorten_path();
};

}  // namespace zelvo::url
