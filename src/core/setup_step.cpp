#include "core/setup_step.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/deep_link.h"
#include "core/origins.h"
#include "core/panel_window.h"
#include "core/script_filling.h"
#include "core/tray_menu.h"
#include "core/window_routines.h"

namespace zelvo {
namespace {

// The panel window opens on the page of the last launch link that maps to a
// panel address, else on the panel URL. A failed question is not an error.
std::string choose_first_page(shell::App& app, const url::URL& panel_url) {
  auto links = app.deep_links().current_links();
  if (links.ok() && links->has_value()) {
    if (auto target = deep_link_target(**links, panel_url)) return target->href();
  }
  return panel_url.href();
}

void listen_for_deep_links(shell::App& app, const url::URL& panel_url) {
  app.deep_links().on_open_urls([&app, panel_url](const shell::LinkList& links) {
    // A request with a link that is not a URL at all is dropped as a whole.
    for (const auto& link : links) {
      if (!url::URL::can_parse(link)) return;
    }
    if (auto target = deep_link_target(links, panel_url)) open_in_panel(app, *target);
  });
}

}  // namespace

Status run_setup_step(shell::App& app, const BuiltinConfig& config, std::string_view tray_png) {
  const Origins& origins = config.origins;
  std::string first_page = choose_first_page(app, origins.panel_url);
  std::string panel_bridge_script =
      fill_panel_bridge_script(origins.panel_origin, origins.backoffice_origin, config.version);

  if (auto created = create_panel_window(app, std::move(first_page), std::move(panel_bridge_script), origins);
      !created) {
    return created;
  }
  listen_for_deep_links(app, origins.panel_url);
  return create_tray(app, tray_png);
}

}  // namespace zelvo
