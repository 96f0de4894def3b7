#include "core/origins.h"

#include <string>

#include "core/outside_app_schemes.h"

namespace zelvo {
namespace {

// An origin text must parse to a web URL that consists of nothing but its
// origin: anything after the host would silently change the panel URL and
// the access patterns built from it.
Result<url::URL> parse_origin_text(std::string_view text, std::string_view role) {
  auto parsed = url::URL::parse(text);
  if (!parsed) {
    return make_error("a origem " + std::string(role) + " não é um endereço válido: " + std::string(text));
  }
  const bool bare_origin = is_web_scheme(parsed->scheme()) && !parsed->has_credentials() &&
                           parsed->pathname() == "/" && !parsed->query() && !parsed->fragment();
  if (!bare_origin) {
    return make_error("a origem " + std::string(role) + " não é uma origem web (esquema, host e porta): " +
                      std::string(text));
  }
  return *std::move(parsed);
}

}  // namespace

Result<Origins> make_origins(std::string_view panel_origin, std::string_view backoffice_origin) {
  auto panel_root = parse_origin_text(panel_origin, "do painel");
  if (!panel_root) return panel_root.error();
  auto backoffice_url = parse_origin_text(backoffice_origin, "do backoffice");
  if (!backoffice_url) return backoffice_url.error();

  // The panel URL is the serialized origin with the panel path appended, so
  // that it carries no trailing slash.
  const std::string panel_text = panel_root->origin().serialize() + std::string(kPanelPath);
  auto panel_url = url::URL::parse(panel_text);
  if (!panel_url) return make_error("o endereço do painel não é válido: " + panel_text);

  url::Origin panel = panel_url->origin();
  url::Origin backoffice = backoffice_url->origin();
  return Origins{*std::move(panel_url), *std::move(backoffice_url), std::move(panel), std::move(backoffice)};
}

}  // namespace zelvo
