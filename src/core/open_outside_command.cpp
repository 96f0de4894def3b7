#include "core/open_outside_command.h"

#include <string>
#include <utility>

#include "core/outside_app_schemes.h"

namespace zelvo {

Result<url::URL> outside_url_from(std::string_view text) {
  auto parsed = url::URL::parse(text);
  if (!parsed) return make_error("endereço inválido");
  const std::string_view scheme = parsed->scheme();
  if (!is_web_scheme(scheme) && !is_outside_app_scheme(scheme)) {
    return make_error("o app não abre endereços " + std::string(scheme) + ":");
  }
  return *std::move(parsed);
}

void open_outside(shell::UrlOpener& opener, std::string_view source, std::string_view text,
                  std::function<void(Status)> done) {
  auto target = outside_url_from(text);
  if (!target) {
    // The refusal is delivered before open_outside returns, so callers must be ready for `done` to
    // run inside the call.
    done(target.error());
    return;
  }
  opener.open(std::string(target->href()), source, std::move(done));
}

}  // namespace zelvo
