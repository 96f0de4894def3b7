/*
 * Builds the path in one pass over the id, writing a slash only after an element.
 */
#include "shell/desktop/bus_object_path.h"

namespace zelvo::shell {
namespace {

bool is_element_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string bus_object_path(std::string_view dotted_id) {
  std::string path = "/";
  for (char c : dotted_id) {
    if (c == '.') {
      // For "a..b" the second dot finds the slash already there, so the path is "/a/b".
      if (path.back() != '/') path += '/';
      continue;
    }
    path += is_element_character(c) ? c : '_';
  }
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace zelvo::shell
