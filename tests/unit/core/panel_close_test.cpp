/*
 * Checks that closing the panel hides it only while a tray icon is shown, and minimizes it when
 * there is no tray host.
 */
#include "core/panel_close.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace zelvo {
namespace {

TEST(PanelCloseTest, HidesOnlyWhileTheTrayIconIsShown) {
  const std::vector<std::pair<shell::TrayPresence, PanelClose>> cases = {
      {shell::TrayPresence::Shown, PanelClose::Hide},
      {shell::TrayPresence::NoHost, PanelClose::Minimize},
  };
  for (const auto& [presence, expected] : cases) {
    EXPECT_EQ(panel_close_action(presence), expected) << static_cast<int>(presence);
  }
}

}  // namespace
}  // namespace zelvo
