#pragma once

// The page set-up that every page-script test shares: one web view for the
// whole run, the sites' addresses, and the user scripts of each window kind
// in the order the app installs them (the shell's bridge first, then the
// panel bridge script, then the title-bar script).

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine_page.h"
#include "url/url.h"

namespace zelvo::testing {

// Base addresses that give a loaded page its origin.
inline constexpr std::string_view kPanelPage = "http://127.0.0.1:18431/panel/";
inline constexpr std::string_view kBackofficePage = "http://localhost:18432/";
inline constexpr std::string_view kOtherSitePage = "http://example.org/";

url::Origin origin_of(std::string_view address);

// The panel window's scripts: bridge stand-in, panel bridge, title bar. The
// origins default to the sites above.
std::vector<UserScript> panel_window_scripts(const nlohmann::json& answers = nlohmann::json::object(),
                                             std::string_view panel = kPanelPage,
                                             std::string_view backoffice = kBackofficePage);

// The back-office window's scripts: bridge stand-in and title bar.
std::vector<UserScript> backoffice_window_scripts(std::string_view backoffice = kBackofficePage);

// The web view every test uses; made on first use, after GTK is up.
EnginePage& shared_page();

}  // namespace zelvo::testing
