#pragma once

// The `open_outside` command: a URL from a page, opened by the desktop.

#include <functional>
#include <string_view>

#include "base/result.h"
#include "shell/services.h"
#include "url/url.h"

namespace zelvo {

// Parses the text as an absolute URL and accepts it only for a web scheme or
// an outside-app scheme; the refusal is the text the page receives.
Result<url::URL> outside_url_from(std::string_view text);

// Checks the URL and hands its serialization to the opener on behalf of the
// window labelled `source`. `done` runs once: at once with the refusal, or
// when the opener answers (a failure comes with the opener's own text).
void open_outside(shell::UrlOpener& opener, std::string_view source, std::string_view text,
                  std::function<void(Status)> done);

}  // namespace zelvo
