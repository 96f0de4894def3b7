// libFuzzer target for the way from a launch's command line to the page a
// deep link opens. The input is a panel URL choice (first byte) and then the
// command line, one argument per line. For any bytes: only arguments that
// look like URIs survive the command line, in their order; only links of the
// claimed scheme are delivered; and a link maps only to a page of the panel's
// origin, at or under the panel URL's path, with no user, password or
// fragment, whose href parses again to itself. Unclaimed links never change
// the mapping.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/deep_link.h"
#include "shell/desktop/deep_links.h"
#include "shell/desktop/launch_arguments.h"
#include "url/url.h"

using namespace zelvo;

namespace {

constexpr const char* kPanelUrls[] = {
    "https://zelvo.com.br/panel",
    "https://zelvo.com.br",
    "http://127.0.0.1:18431/panel/",
    "https://zelvo.com.br/a/b/",
    "http://[::1]:8080/p%2e/x",
};

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  std::abort();
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (true) {
    const auto end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

void check_target(const url::URL& target, const url::URL& panel) {
  const std::string panel_path = panel.pathname();
  std::string_view base = panel_path;
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  const std::string path = target.pathname();
  if (!target.origin().is_same_origin(panel.origin())) fail("link leads to another origin", target.href());
  if (path != base && !path.starts_with(std::string(base) + "/")) fail("link leads out of the panel path", target.href());
  if (!target.username().empty() || !target.password().empty() || !target.hash().empty())
    fail("link target has credentials or a fragment", target.href());
  auto again = url::URL::parse(target.href());
  if (!again || again->href() != target.href()) fail("link target does not parse to itself", target.href());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto panel = url::URL::parse(kPanelUrls[data[0] % std::size(kPanelUrls)]);
  const std::vector<std::string> command_line =
      split_lines(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  // The command line keeps the program name and the URI-like arguments, in order.
  const std::vector<std::string> kept = shell::launch_arguments(command_line);
  if (kept.empty() || kept.front() != command_line.front()) fail("program name lost", command_line.front());
  size_t next = 1;
  for (size_t i = 1; i < kept.size(); ++i) {
    if (!shell::looks_like_uri(kept[i])) fail("kept an argument that is no URI", kept[i]);
    while (next < command_line.size() && command_line[next] != kept[i]) {
      if (shell::looks_like_uri(command_line[next])) fail("dropped a URI", command_line[next]);
      ++next;
    }
    if (next == command_line.size()) fail("kept an argument out of order", kept[i]);
    ++next;
  }
  for (; next < command_line.size(); ++next)
    if (shell::looks_like_uri(command_line[next])) fail("dropped a URI", command_line[next]);

  // Only links of the claimed scheme are delivered, whole and in order.
  const std::vector<std::string> uris(kept.begin() + 1, kept.end());
  shell::DeepLinks links({std::string(kDeepLinkScheme)});
  std::optional<shell::LinkList> delivered;
  links.on_open_urls([&](const shell::LinkList& list) { delivered = list; });
  const bool any = links.deliver(uris);
  const shell::LinkList claimed = links.claimed(uris);
  if (any != !claimed.empty() || any != delivered.has_value() || (delivered && *delivered != claimed))
    fail("delivered links differ from the claimed ones", "");
  for (const auto& link : claimed) {
    auto parsed = url::URL::parse(link);
    if (!parsed || parsed->scheme() != kDeepLinkScheme) fail("delivered a link of another scheme", link);
  }

  const auto target = deep_link_target(claimed, *panel);
  const auto from_all = deep_link_target(uris, *panel);
  if (target.has_value() != from_all.has_value() || (target && target->href() != from_all->href()))
    fail("unclaimed links changed the mapping", target ? target->href() : "none");
  if (target) check_target(*target, *panel);
  return 0;
}
