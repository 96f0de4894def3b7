#pragma once

// Opens URLs with the desktop's default handler for their scheme, through
// GIO's application registry (mimeapps.list and the desktop entries).

#include <string_view>

#include "shell/services.h"

namespace zelvo::shell::gtk {

class GioUrlOpener final : public shell::UrlOpener {
 public:
  // Returns once the handler process has been spawned; it does not wait for
  // the handler to finish. The error is GIO's own text, for example
  // "Operation not supported" when no application handles the scheme.
  Status open(std::string_view url) override;
};

}  // namespace zelvo::shell::gtk
