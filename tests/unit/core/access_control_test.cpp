#include "core/access_control.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/builtin_config.h"
#include "core/origins.h"
#include "resources.h"

namespace zelvo {
namespace {

enum class Page { PanelPage, PanelRoot, BackofficePage, PanelHostOtherScheme, PanelHostOtherPort, OtherSite };

const char* page_name(Page page) {
  switch (page) {
    case Page::PanelPage:
      return "panel page";
    case Page::PanelRoot:
      return "panel origin root";
    case Page::BackofficePage:
      return "back-office page";
    case Page::PanelHostOtherScheme:
      return "panel host, other scheme";
    case Page::PanelHostOtherPort:
      return "panel host, other port";
    case Page::OtherSite:
      return "other site";
  }
  return "?";
}

url::URL page_url(Page page, const Origins& origins) {
  url::URL result = origins.panel_url;
  switch (page) {
    case Page::PanelPage:
      result.set_pathname("/panel/orders/42");
      result.set_search("?tab=items");
      break;
    case Page::PanelRoot:
      result.set_pathname("/");
      break;
    case Page::BackofficePage:
      result = origins.backoffice_url;
      result.set_pathname("/clients/7");
      break;
    case Page::PanelHostOtherScheme:
      result.set_protocol(result.scheme() == "https" ? "http" : "https");
      break;
    case Page::PanelHostOtherPort:
      result.set_port("8443");
      break;
    case Page::OtherSite:
      result = *url::URL::parse("https://example.com/panel");
      break;
  }
  return result;
}

const std::string kCommands[] = {
    "set_badge",
    "notify",
    "open_outside",
    std::string(shell::kPrintCommand),
    std::string(shell::kStartDraggingCommand),
    std::string(shell::kToggleMaximizeCommand),
    "frobnicate",           // unknown to everyone
    "notification:notify",  // a facility's command: never granted to pages
    "Set_Badge",
};
const std::string kWindows[] = {"main", "backoffice", "popup-0", "mainx", ""};
const Page kPages[] = {Page::PanelPage,           Page::PanelRoot,          Page::BackofficePage,
                       Page::PanelHostOtherScheme, Page::PanelHostOtherPort, Page::OtherSite};

// The grants, as the access lists state them: command, window, site.
using Grant = std::tuple<std::string, std::string, Page>;
std::set<Grant> expected_grants() {
  std::set<Grant> grants;
  for (Page page : {Page::PanelPage, Page::PanelRoot}) {
    for (const std::string command : {"set_badge", "notify", "open_outside"}) {
      grants.emplace(command, "main", page);
    }
    grants.emplace(std::string(shell::kPrintCommand), "main", page);
    grants.emplace(std::string(shell::kStartDraggingCommand), "main", page);
    grants.emplace(std::string(shell::kToggleMaximizeCommand), "main", page);
  }
  grants.emplace(std::string(shell::kStartDraggingCommand), "backoffice", Page::BackofficePage);
  grants.emplace(std::string(shell::kToggleMaximizeCommand), "backoffice", Page::BackofficePage);
  return grants;
}

class AccessPolicyTest : public ::testing::TestWithParam<std::pair<const char*, const char*>> {
 protected:
  Origins origins() const {
    auto [panel, backoffice] = GetParam();
    if (panel == nullptr) {
      auto config = build_builtin_config();
      EXPECT_TRUE(config.ok());
      return config->origins;
    }
    auto built = make_origins(panel, backoffice);
    EXPECT_TRUE(built.ok());
    return *built;
  }
};

TEST_P(AccessPolicyTest, EveryCommandWindowAndPage) {
  const Origins o = origins();
  auto policy = make_access_policy(o.panel_origin, o.backoffice_origin);
  ASSERT_TRUE(policy.ok()) << policy.error().message;
  const auto grants = expected_grants();
  for (const auto& command : kCommands) {
    for (const auto& window : kWindows) {
      for (Page page : kPages) {
        const bool expected = grants.contains({command, window, page});
        EXPECT_EQ((*policy)(command, window, page_url(page, o)), expected)
            << command << " from window `" << window << "` on " << page_name(page) << " ("
            << page_url(page, o).href() << ")";
      }
    }
  }
}

TEST_P(AccessPolicyTest, ResolvedTableHasSixCommandsAndSixteenEntries) {
  const Origins o = origins();
  auto table = build_access_table(o.panel_origin, o.backoffice_origin);
  ASSERT_TRUE(table.ok()) << table.error().message;
  std::set<std::string> keys;
  for (const auto& [command, entries] : table->commands) keys.insert(command);
  EXPECT_EQ(keys, (std::set<std::string>{"notify", "open_outside", "set_badge", std::string(shell::kPrintCommand),
                                         std::string(shell::kStartDraggingCommand),
                                         std::string(shell::kToggleMaximizeCommand)}));
  EXPECT_EQ(table->entry_count(), 16u);

  // Each window's entries are one local entry and its own site's pattern.
  for (const auto& [command, entries] : table->commands) {
    for (const auto& entry : entries) {
      if (!entry.remote) continue;
      const std::string& site =
          entry.window == "main" ? o.panel_origin.serialize() : o.backoffice_origin.serialize();
      EXPECT_EQ(entry.remote_text, site + "/*") << command << " " << entry.window;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BuildAndProduction, AccessPolicyTest,
                         ::testing::Values(std::make_pair<const char*, const char*>(nullptr, nullptr),
                                           std::make_pair("https://zelvo.com.br",
                                                          "https://backoffice.zelvo.com.br")));

TEST(AccessLists, PlaceholdersAreFilledWithTheSerializedOrigins) {
  auto origins = make_origins("https://zelvo.com.br", "https://backoffice.zelvo.com.br:8443");
  ASSERT_TRUE(origins.ok());
  auto list = parse_access_list(resources::backoffice_capability, origins->panel_origin, origins->backoffice_origin);
  ASSERT_TRUE(list.ok()) << list.error().message;
  EXPECT_EQ(list->identifier, "backoffice");
  EXPECT_EQ(list->windows, std::vector<std::string>{"backoffice"});
  EXPECT_EQ(list->remote_urls, std::vector<std::string>{"https://backoffice.zelvo.com.br:8443/*"});
  EXPECT_TRUE(list->local_pages);
}

TEST(AccessLists, UnknownPermissionIsAnError) {
  AccessList list{"odd", {"main"}, {}, true, {"allow-notify", "allow-everything"}};
  auto table = resolve_access_table({list});
  ASSERT_FALSE(table.ok());
  EXPECT_NE(table.error().message.find("allow-everything"), std::string::npos);
}

TEST(AccessLists, DenialRemovesTheCommandFromTheTable) {
  AccessList granting{"a", {"main"}, {}, true, {"allow-notify", "allow-set-badge"}};
  AccessList denying{"b", {"other"}, {}, true, {"deny-notify"}};
  auto table = resolve_access_table({granting, denying});
  ASSERT_TRUE(table.ok());
  EXPECT_FALSE(table->commands.contains("notify"));
  EXPECT_TRUE(table->commands.contains("set_badge"));
}

TEST(AccessLists, WindowPatternsAreGlobs) {
  auto origins = make_origins("https://zelvo.com.br", "https://backoffice.zelvo.com.br");
  ASSERT_TRUE(origins.ok());
  AccessList list{"popups", {"popup-*"}, {"https://zelvo.com.br/*"}, false, {"allow-notify"}};
  auto table = resolve_access_table({list});
  ASSERT_TRUE(table.ok()) << table.error().message;
  const url::URL page = *url::URL::parse("https://zelvo.com.br/x");
  EXPECT_TRUE(is_call_allowed(*table, "notify", "popup-0", page));
  EXPECT_TRUE(is_call_allowed(*table, "notify", "popup-", page));
  EXPECT_FALSE(is_call_allowed(*table, "notify", "main", page));
  EXPECT_FALSE(is_call_allowed(*table, "notify", "xpopup-1", page));
}

TEST(AccessLists, MalformedDataIsRefused) {
  const url::Origin panel = url::URL::parse("https://zelvo.com.br")->origin();
  const url::Origin backoffice = url::URL::parse("https://backoffice.zelvo.com.br")->origin();
  const char* bad[] = {
      "[]",
      "{",
      R"({"windows": ["main"], "permissions": []})",
      R"({"identifier": "x", "windows": "main", "permissions": []})",
      R"({"identifier": "x", "windows": ["main"], "permissions": [1]})",
      R"({"identifier": "x", "windows": ["main"], "local": "yes", "permissions": []})",
      R"({"identifier": "x", "windows": ["main"], "remote": [], "permissions": []})",
  };
  for (const char* json : bad) EXPECT_FALSE(parse_access_list(json, panel, backoffice).ok()) << json;
}

}  // namespace
}  // namespace zelvo
