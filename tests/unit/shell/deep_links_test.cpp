// Which links the deep-link service claims, keeps from the launch and
// delivers later: no system involved, so checked directly.

#include "shell/desktop/deep_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvo::testing {
namespace {

TEST(DeepLinks, OnlyClaimedSchemesAreDelivered) {
  shell::DeepLinks links({"zelvo"});
  // The scheme is matched without regard to case, but the link is returned as it was written, and
  // "zelvo:opaque" needs no slashes to be claimed.
  EXPECT_EQ(links.claimed({"zelvo://panel/a", "https://zelvo.com.br/", "ZELVO://panel/b", "file:///tmp/x",
                           "zelvo:opaque", "not a url"}),
            (shell::LinkList{"zelvo://panel/a", "ZELVO://panel/b", "zelvo:opaque"}));

  // Launch links that hold none of the claimed scheme count as no links.
  links.set_launch_links({"file:///tmp/x"});
  // Two layers: ok() tells that the question could be answered, and the empty optional inside
  // tells that there are no links.
  auto none = links.current_links();
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none.value().has_value());

  // A second call replaces the earlier launch links, and the foreign link is filtered out.
  links.set_launch_links({"https://a/", "zelvo://panel/x"});
  auto some = links.current_links();
  ASSERT_TRUE(some.ok());
  EXPECT_EQ(some.value(), (shell::LinkList{"zelvo://panel/x"}));

  std::vector<shell::LinkList> heard;
  links.on_open_urls([&](const shell::LinkList& list) { heard.push_back(list); });
  // With nothing claimed the listener is not called at all, which is why heard ends up with a
  // single list.
  EXPECT_FALSE(links.deliver({"https://a/"}));
  EXPECT_TRUE(links.deliver({"zelvo://panel/y", "mailto:x@y"}));
  EXPECT_EQ(heard, (std::vector<shell::LinkList>{{"zelvo://panel/y"}}));
}


TEST(DeepLinks, TheClaimFollowsTheConfiguredSchemes) {
  struct Case {
    std::vector<std::string> schemes;
    std::vector<std::string> uris;
    shell::LinkList expected;
  };
  // The whole scheme must match, so "zelvob" and "zelvo-panel" are not taken for "zelvo", nor is a
  // bare "zelvo" without a colon. Order and duplicates are kept, and no configured scheme means no
  // claim.
  const std::vector<Case> cases = {
      {{}, {"zelvo://panel/a"}, {}},
      {{"zelvo"}, {}, {}},
      {{"zelvo", "zelvo-beta"}, {"zelvo-beta://x", "zelvo://y", "zelvob://z"}, {"zelvo-beta://x", "zelvo://y"}},
      {{"zelvo"}, {"zelvo://b", "zelvo://a", "zelvo://b"}, {"zelvo://b", "zelvo://a", "zelvo://b"}},
      {{"zelvo"}, {"zelvo", "://zelvo", "zelvo-panel://a"}, {}},
  };
  for (const auto& c : cases) {
    shell::DeepLinks links(c.schemes);
    EXPECT_EQ(links.claimed(c.uris), c.expected) << ::testing::PrintToString(c.uris);
  }
}

TEST(DeepLinks, LaterLinksWithoutAListenerAreNotDelivered) {
  shell::DeepLinks links({"zelvo"});
  // The link is claimed, so false here can only come from the missing listener.
  EXPECT_FALSE(links.deliver({"zelvo://panel/a"}));
  // Later links never become launch links.
  auto launch = links.current_links();
  ASSERT_TRUE(launch.ok());
  EXPECT_FALSE(launch.value().has_value());
}

}  // namespace
}  // namespace zelvo::testing
