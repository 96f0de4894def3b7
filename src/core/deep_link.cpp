/*
 * Maps links of the application's scheme onto pages of the panel. The list is walked from its end,
 * and the path and query of each matching link are grafted onto a copy of the panel URL. Whether
 * the page is acceptable is judged on the resolved result, so that check has to follow the
 * setters.
 */
#include "core/deep_link.h"

#include <string>
#include <string_view>

namespace zelvo {
namespace {

constexpr std::string_view kDeepLinkHost = "panel";

std::string_view without_trailing_slashes(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return path;
}

std::string_view without_leading_slashes(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return path;
}

bool is_deep_link(const url::URL& link) {
  return link.scheme() == kDeepLinkScheme && link.has_host() && link.hostname() == kDeepLinkHost &&
         link.username().empty() && link.password().empty() && !link.port_number();
}

std::optional<url::URL> target_of(const url::URL& link, const url::URL& panel_url, std::string_view base) {
  const std::string link_path = link.pathname();
  const std::string_view tail = without_leading_slashes(link_path);

  url::URL target = panel_url;
  // The setters parse under the panel URL's own (special) rules, so "." and
  // ".." segments, their percent-encoded forms and backslashes are resolved
  // here, and the check below sees where the path really leads.
  const std::string path = tail.empty() ? std::string(base) : std::string(base) + "/" + std::string(tail);
  target.set_pathname(path);
  if (auto query = link.query()) {
    target.set_search("?" + std::string(*query));
  } else {
    // Without this, a link with no query would inherit the panel URL's own.
    target.set_search("");
  }
  target.set_hash("");

  const std::string resolved = target.pathname();
  // With base "/app", the link path "/..\application" resolves to "/application"; the slash in the
  // prefix keeps it from passing as a page under "/app".
  const bool under_base = resolved == base || resolved.starts_with(std::string(base) + "/");
  if (!under_base || !target.origin().is_same_origin(panel_url.origin())) return std::nullopt;
  return target;
}

}  // namespace

std::optional<url::URL> deep_link_target(const shell::LinkList& links, const url::URL& panel_url) {
  const std::string panel_path = panel_url.pathname();
  // The join adds its own slash, so "/app/" becomes "/app" here, and a panel at "/" gives an empty
  // base.
  const std::string_view base = without_trailing_slashes(panel_path);
  for (auto link = links.rbegin(); link != links.rend(); ++link) {
    auto parsed = url::URL::parse(*link);
    if (!parsed || !is_deep_link(*parsed)) continue;
    // A link that leads outside the panel does not end the search; the one before it is tried.
    if (auto target = target_of(*parsed, panel_url, base)) return target;
  }
  return std::nullopt;
}

}  // namespace zelvo
