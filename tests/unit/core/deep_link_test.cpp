#include "core/deep_link.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

struct Case {
  shell::LinkList links;
  const char* expected;  // nullptr: no target
};

void check(const char* panel_text, const std::vector<Case>& cases) {
  const url::URL panel_url = *url::URL::parse(panel_text);
  for (const auto& c : cases) {
    auto target = deep_link_target(c.links, panel_url);
    const std::string shown = ::testing::PrintToString(c.links);
    if (c.expected == nullptr) {
      EXPECT_FALSE(target.has_value()) << shown << " -> " << target->href();
    } else {
      ASSERT_TRUE(target.has_value()) << shown;
      EXPECT_EQ(target->href(), c.expected) << shown;
    }
  }
}

TEST(DeepLinkTarget, SingleLinks) {
  check("https://zelvo.com.br/panel",
        {
            {{"zelvo://panel"}, "https://zelvo.com.br/panel"},
            {{"zelvo://panel/"}, "https://zelvo.com.br/panel"},
            {{"zelvo://panel/orders/42?tab=items#top"}, "https://zelvo.com.br/panel/orders/42?tab=items"},
            {{"zelvo://panel//orders"}, "https://zelvo.com.br/panel/orders"},
            {{"zelvo://panel///orders//7"}, "https://zelvo.com.br/panel/orders//7"},
            {{"zelvo://panel/?x=1"}, "https://zelvo.com.br/panel?x=1"},
            {{"zelvo://panel?x=1"}, "https://zelvo.com.br/panel?x=1"},
            {{"zelvo://panel/orders?"}, "https://zelvo.com.br/panel/orders?"},
            {{"zelvo://panel/#only-fragment"}, "https://zelvo.com.br/panel"},
            {{"zelvo://panel/a/../b"}, "https://zelvo.com.br/panel/b"},
            {{"zelvo://panel/a/./b"}, "https://zelvo.com.br/panel/a/b"},
            {{"zelvo://panel/a b"}, "https://zelvo.com.br/panel/a%20b"},
            {{"zelvo://panel/pedidos/ação"}, "https://zelvo.com.br/panel/pedidos/a%C3%A7%C3%A3o"},
            {{"ZELVO://panel/orders"}, "https://zelvo.com.br/panel/orders"},
            // Dot segments of the link are resolved within the link's own
            // path first, so they stay under the base path.
            {{"zelvo://panel/.."}, "https://zelvo.com.br/panel"},
            {{"zelvo://panel/../admin"}, "https://zelvo.com.br/panel/admin"},
            {{"zelvo://panel/a/../../admin"}, "https://zelvo.com.br/panel/admin"},
            {{"zelvo://panel/%2e%2e/admin"}, "https://zelvo.com.br/panel/admin"},
            {{"zelvo://panel/%2E%2E/admin"}, "https://zelvo.com.br/panel/admin"},
            {{"zelvo://panel/.%2e/admin"}, "https://zelvo.com.br/panel/admin"},
            {{"zelvo://panel/%2e%2e"}, "https://zelvo.com.br/panel"},
            // Backslashes are no separator in the link, but are one under the
            // panel URL's rules: segments that escape that way are refused.
            {{"zelvo://panel/a\\..\\..\\admin"}, nullptr},
            {{"zelvo://panel/..\\admin"}, nullptr},
            {{"zelvo://panel/%2e%2e\\admin"}, nullptr},
            {{"zelvo://panel/\\..\\..\\x"}, nullptr},
            {{"zelvo://panel/a\\..\\b"}, "https://zelvo.com.br/panel/b"},
            {{"zelvo://panel/..%2fadmin"}, "https://zelvo.com.br/panel/..%2fadmin"},
            // A backslash separates segments under the panel URL's rules.
            {{"zelvo://panel/a\\b"}, "https://zelvo.com.br/panel/a/b"},
            // Not deep links.
            {{"zelvo://other/orders"}, nullptr},
            {{"zelvo://PANEL/orders"}, nullptr},
            {{"zelvo://panel.evil/orders"}, nullptr},
            {{"zelvo://user@panel/orders"}, nullptr},
            {{"zelvo://:secret@panel/orders"}, nullptr},
            {{"zelvo://user:secret@panel/orders"}, nullptr},
            {{"zelvo://panel:8080/orders"}, nullptr},
            {{"zelvo:panel/orders"}, nullptr},
            {{"zelvo:/panel/orders"}, nullptr},
            {{"zelvo:///panel/orders"}, nullptr},
            {{"zelvox://panel/orders"}, nullptr},
            {{"https://panel/orders"}, nullptr},
            {{"https://zelvo.com.br/panel/orders"}, nullptr},
            {{"not a url"}, nullptr},
            {{""}, nullptr},
            {{}, nullptr},
        });
}

TEST(DeepLinkTarget, TheLastAcceptableLinkWins) {
  check("https://zelvo.com.br/panel",
        {
            {{"zelvo://panel/first", "zelvo://panel/second"}, "https://zelvo.com.br/panel/second"},
            {{"zelvo://panel/first", "zelvo://other/second"}, "https://zelvo.com.br/panel/first"},
            {{"zelvo://panel/first", "zelvo://panel/..\\escape", "zelvo://panel:1/x"}, "https://zelvo.com.br/panel/first"},
            {{"zelvo://panel/a", "garbage", "zelvo://panel/b", ""}, "https://zelvo.com.br/panel/b"},
            {{"zelvo://other/a", "zelvo://panel/..\\x"}, nullptr},
        });
}

TEST(DeepLinkTarget, KeepsThePanelOriginAndBasePath) {
  // The base path drops trailing slashes; the port of the panel URL stays.
  check("http://127.0.0.1:18431/panel/",
        {
            {{"zelvo://panel/orders"}, "http://127.0.0.1:18431/panel/orders"},
            {{"zelvo://panel"}, "http://127.0.0.1:18431/panel"},
            {{"zelvo://panel/..\\x"}, nullptr},
        });
  check("https://zelvo.com.br/panel?from=app#x",
        {
            {{"zelvo://panel/orders"}, "https://zelvo.com.br/panel/orders"},
            {{"zelvo://panel/orders?y=2"}, "https://zelvo.com.br/panel/orders?y=2"},
        });
  // A base path that shares a prefix with a sibling is not fooled by it.
  check("https://zelvo.com.br/panel",
        {
            {{"zelvo://panel/..\\panel-admin"}, nullptr},
            {{"zelvo://panel/..\\panel"}, "https://zelvo.com.br/panel"},
            {{"zelvo://panel/..\\panel\\x"}, "https://zelvo.com.br/panel/x"},
        });
}

}  // namespace
}  // namespace zelvo
