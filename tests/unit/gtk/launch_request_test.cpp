/*
 * Checks how make_launch_request turns a launch's arguments, working directory and launcher tokens
 * into a request, and how an application id becomes an object path. The first two parts are
 * tables: each row is a named case that GoogleTest runs as a test of its own. Argument rows leave
 * the tokens empty and token rows leave the arguments empty, so a failure points to one side.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/gtk/app/launch_forwarding.h"

namespace zelvo::shell::gtk {
namespace {

using Method = LaunchRequest::Method;

struct Case {
  std::string name;
  std::vector<std::string> arguments;
  std::optional<Method> method;  // nothing: left to GApplication
  std::vector<std::string> uris;
};

// Links keep their order and exact text, even a space in a URL. A row whose arguments hold no link
// expects Activate with no URIs, just like a launch without arguments.
std::vector<Case> cases() {
  return {
      {"no_arguments", {}, Method::Activate, {}},
      {"deep_link", {"zelvo://panel/x"}, Method::Open, {"zelvo://panel/x"}},
      {"deep_link_with_query_and_fragment",
       {"zelvo://panel/orders/42?tab=items#top"},
       Method::Open,
       {"zelvo://panel/orders/42?tab=items#top"}},
      {"two_links_in_order", {"zelvo://panel/a", "zelvo://panel/b"}, Method::Open,
       {"zelvo://panel/a", "zelvo://panel/b"}},
      {"web_url_as_given", {"https://example.com/a b?c=1"}, Method::Open, {"https://example.com/a b?c=1"}},
      // Only links are taken; every other argument is left out, as a first
      // launch leaves it out.
      {"relative_path_is_ignored", {"notes.txt"}, Method::Activate, {}},
      {"absolute_path_is_ignored", {"/tmp/x y"}, Method::Activate, {}},
      {"dash_alone_is_ignored", {"-"}, Method::Activate, {}},
      {"help_is_ignored", {"--help"}, Method::Activate, {}},
      {"gtk_option_is_ignored", {"--display=:3"}, Method::Activate, {}},
      {"short_option_is_ignored", {"-h"}, Method::Activate, {}},
      {"option_after_a_link_is_ignored", {"zelvo://panel/x", "--gapplication-service"}, Method::Open,
       {"zelvo://panel/x"}},
      {"drive_letter_is_not_a_link", {"C:notes"}, Method::Activate, {}},
  };
}

class LaunchRequestTest : public ::testing::TestWithParam<Case> {};

TEST_P(LaunchRequestTest, TurnsArgumentsIntoTheCall) {
  const Case& c = GetParam();
  const auto request = make_launch_request(c.arguments, "/home/ana", {});
  ASSERT_EQ(request.has_value(), c.method.has_value());
  // With no request there is nothing further to compare; the line above has already checked that
  // the row expects this.
  if (!request) return;
  EXPECT_EQ(request->method, *c.method);
  EXPECT_EQ(request->uris, c.uris);
  EXPECT_EQ(request->cwd, "/home/ana");
}

// The row name becomes part of the test name, so it must be unique in its table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, LaunchRequestTest, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

struct TokenCase {
  std::string name;
  LaunchTokens tokens;
  std::optional<std::string> desktop_startup_id;
  std::optional<std::string> activation_token;
};

// A startup id alone fills both fields, and so does an activation token alone; when both are
// given, each keeps its own value. Empty or non-UTF-8 text leaves the fields unset.
std::vector<TokenCase> token_cases() {
  return {
      {"none", {}, std::nullopt, std::nullopt},
      {"x11_startup_id", {.desktop_startup_id = "launcher_TIME42"}, "launcher_TIME42", "launcher_TIME42"},
      {"wayland_token", {.activation_token = "tok"}, "tok", "tok"},
      {"both", {.desktop_startup_id = "id", .activation_token = "tok"}, "id", "tok"},
      {"empty_ones_are_not_sent", {.desktop_startup_id = "", .activation_token = ""}, std::nullopt, std::nullopt},
      {"invalid_utf8_is_not_sent", {.desktop_startup_id = "\xff\xfe"}, std::nullopt, std::nullopt},
  };
}

class LaunchTokensTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(LaunchTokensTest, PassesTheLaunchersTokens) {
  const auto request = make_launch_request({}, "/", GetParam().tokens);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->desktop_startup_id, GetParam().desktop_startup_id);
  EXPECT_EQ(request->activation_token, GetParam().activation_token);
}

INSTANTIATE_TEST_SUITE_P(Table, LaunchTokensTest, ::testing::ValuesIn(token_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(ApplicationObjectPathTest, FollowsGApplication) {
  EXPECT_EQ(application_object_path("br.com.zelvo.desktop"), "/br/com/zelvo/desktop");
  // D-Bus object paths allow no hyphen, so besides dots becoming slashes, "my-app" becomes
  // "my_app".
  EXPECT_EQ(application_object_path("org.example.my-app"), "/org/example/my_app");
}

}  // namespace
}  // namespace zelvo::shell::gtk
