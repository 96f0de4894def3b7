#include "shell/gtk/url_opener.h"

#include <gio/gio.h>

#include <string>

#include "shell/gtk/gobject_ptr.h"

namespace zelvo::shell::gtk {

Status GioUrlOpener::open(std::string_view url) {
  // GIO takes a NUL-terminated string; a URL with an embedded NUL would be cut
  // short silently, so refuse it instead of opening something else.
  if (url.find('\0') != std::string_view::npos) return make_error("the URL contains a NUL character");
  const std::string text(url);
  GErrorPtr error;
  if (!g_app_info_launch_default_for_uri(text.c_str(), nullptr, error.out())) {
    return make_error(error ? error.message() : "the URL could not be opened");
  }
  return {};
}

}  // namespace zelvo::shell::gtk
