// Who started a navigation, from the Referer the engine hands over and the
// page that the window shows.

#include "shell/window/navigation_initiator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace zelvo::testing {
namespace {

using shell::Initiator;
using shell::NavigationOrigin;

struct Case {
  NavigationOrigin origin;
  std::optional<std::string_view> referrer;
  std::string_view page;
  Initiator expected;
};

TEST(NavigationInitiator, FollowsTheTable) {
  constexpr std::string_view panel = "http://127.0.0.1:18431/panel/orders";
  const Case cases[] = {
      // The page itself: its full address, or its origin alone (a
      // cross-origin target under the default referrer policy).
      {NavigationOrigin::Document, "http://127.0.0.1:18431/panel/orders", panel, Initiator::Page},
      {NavigationOrigin::Document, "http://127.0.0.1:18431/", panel, Initiator::Page},
      // A frame of another site, full address or origin alone.
      {NavigationOrigin::Document, "http://127.0.0.1:18433/frames.html", panel, Initiator::OtherDocument},
      {NavigationOrigin::Document, "http://localhost:18431/", panel, Initiator::OtherDocument},
      {NavigationOrigin::Document, "https://127.0.0.1:18431/", panel, Initiator::OtherDocument},
      // A document that hides its address.
      {NavigationOrigin::Document, std::nullopt, panel, Initiator::OtherDocument},
      {NavigationOrigin::Document, "", panel, Initiator::OtherDocument},
      {NavigationOrigin::Document, "not a url", panel, Initiator::OtherDocument},
      // Before the first page nothing is the page's.
      {NavigationOrigin::Document, "http://127.0.0.1:18431/", "", Initiator::OtherDocument},
      // An opaque page origin matches nothing.
      {NavigationOrigin::Document, "data:text/html,x", "data:text/html,x", Initiator::OtherDocument},
      // History and the shell's own loads belong to the window.
      {NavigationOrigin::History, std::nullopt, panel, Initiator::Page},
      {NavigationOrigin::History, "http://127.0.0.1:18433/", panel, Initiator::Page},
      {NavigationOrigin::Shell, std::nullopt, "", Initiator::Page},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::navigation_initiator(c.origin, c.referrer, c.page), c.expected)
        << static_cast<int>(c.origin) << " " << c.referrer.value_or("(none)") << " on " << c.page;
  }
}

}  // namespace
}  // namespace zelvo::testing
