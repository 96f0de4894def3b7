// Kept verdicts answer as the policy would, and ask it again whenever any
// part of the call differs or the verdict is no longer kept.

#include "shell/invoke/access_verdicts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/invoke/invoke_route.h"
#include "url/url.h"

namespace zelvo::testing {
namespace {

struct Call {
  std::string command;
  std::string label;
  std::string page;
};

TEST(AccessVerdicts, AnswersAsThePolicyAndAsksItOnlyForACallNotKept) {
  std::vector<std::string> asked;
  const shell::AccessPolicy policy = [&asked](std::string_view command, std::string_view label,
                                              const url::URL& page) {
    asked.push_back(std::string(command) + " " + std::string(label) + " " + page.href());
    return command == "notify" && label == "main" && page.host() == "panel.example";
  };
  const std::string panel = "https://panel.example/a";
  struct Step {
    Call call;
    bool allowed;
    bool asks;  // whether the policy is asked this time
  };
  const std::vector<Step> steps = {
      {{"notify", "main", panel}, true, true},
      {{"notify", "main", panel}, true, false},
      // Each part of the call counts.
      {{"set_badge", "main", panel}, false, true},
      {{"notify", "popup-0", panel}, false, true},
      {{"notify", "main", "https://panel.example/b"}, true, true},
      {{"notify", "main", "https://other.example/a"}, false, true},
      {{"set_badge", "main", panel}, false, false},
      {{"notify", "main", "https://other.example/a"}, false, false},
      // An address that does not parse is refused without asking the policy.
      {{"notify", "main", "not a url"}, false, false},
      {{"notify", "main", "not a url"}, false, false},
  };
  shell::AccessVerdicts verdicts;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.call.command + " " + step.call.label + " " + step.call.page);
    const auto before = asked.size();
    EXPECT_EQ(verdicts.allowed(policy, step.call.command, step.call.label, step.call.page), step.allowed);
    EXPECT_EQ(asked.size() > before, step.asks);
    EXPECT_EQ(step.allowed, shell::invoke_allowed(policy, step.call.command, step.call.label, step.call.page));
  }
}

TEST(AccessVerdicts, KeepsTheLatestFewAndNoOverlongAddress) {
  int asked = 0;
  const shell::AccessPolicy policy = [&asked](std::string_view, std::string_view, const url::URL&) {
    ++asked;
    return true;
  };
  shell::AccessVerdicts verdicts;
  auto page = [](int n) { return "https://panel.example/" + std::to_string(n); };
  for (int n = 0; n < 8; ++n) EXPECT_TRUE(verdicts.allowed(policy, "notify", "main", page(n)));
  EXPECT_EQ(asked, 8);
  for (int n = 0; n < 8; ++n) EXPECT_TRUE(verdicts.allowed(policy, "notify", "main", page(n)));
  EXPECT_EQ(asked, 8);
  // A ninth call pushes out the oldest.
  EXPECT_TRUE(verdicts.allowed(policy, "notify", "main", page(8)));
  EXPECT_TRUE(verdicts.allowed(policy, "notify", "main", page(0)));
  EXPECT_EQ(asked, 10);

  const std::string overlong = "https://panel.example/" + std::string(4096, 'x');
  EXPECT_TRUE(verdicts.allowed(policy, "notify", "main", overlong));
  EXPECT_TRUE(verdicts.allowed(policy, "notify", "main", overlong));
  EXPECT_EQ(asked, 12);
}

}  // namespace
}  // namespace zelvo::testing
