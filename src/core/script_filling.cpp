#include "core/script_filling.h"

#include <string>

#include "resources.h"
#include "shell/window/title_strip.h"

namespace zelvo {

std::string replace_all(std::string_view text, std::string_view placeholder, std::string_view value) {
  if (placeholder.empty()) {
    return std::string(text);
  }
  std::string filled;
  filled.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t found = text.find(placeholder); found != std::string_view::npos;
       found = text.find(placeholder, copied)) {
    filled.append(text.substr(copied, found - copied));
    filled.append(value);
    copied = found + placeholder.size();
  }
  filled.append(text.substr(copied));
  return filled;
}

std::string fill_panel_bridge_script(const url::Origin& panel, const url::Origin& backoffice,
                                     std::string_view version) {
  // Each pass works on the previous pass's result; no value holds a marker, so
  // the order only matters for readability.
  std::string script = replace_all(resources::panel_bridge_script, "__PANEL_ORIGIN__", panel.serialize());
  script = replace_all(script, "__BACKOFFICE_ORIGIN__", backoffice.serialize());
  return replace_all(script, "__APP_VERSION__", version);
}

std::string fill_titlebar_script(const url::Origin& origin) {
  std::string script = replace_all(resources::titlebar_script, "__ORIGIN__", origin.serialize());
  // The title-bar area that the script publishes to pages: the corner taken
  // by the window buttons, and the strip's height.
  script = replace_all(script, "__TITLEBAR_AREA_X__", std::to_string(shell::kTitleStripButtonsWidth));
  return replace_all(script, "__TITLEBAR_AREA_HEIGHT__", std::to_string(shell::kTitleStripHeight));
}

}  // namespace zelvo
