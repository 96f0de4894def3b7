/*
 * Checks the table that turns a requested URL into a target class, depending on which window asks
 * and whether it navigates or opens a new window. Rows of URL text go through check_rows, which
 * parses each URL and asks classify once per column. The same helper serves a set of fixed https
 * origins and the origins of the built-in configuration. A separate table feeds bare host names to
 * is_popup_host, which takes text and no URL.
 */
#include "core/navigation_policy.h"

#include <gtest/gtest.h>

#include <array>

#include "core/builtin_config.h"

namespace zelvo {
namespace {

using enum TargetClass;

// The four columns: panel navigation, panel new window, back-office
// navigation, back-office new window.
struct Row {
  // Has to parse as a URL: check_rows stops at the first row that does not.
  const char* url;
  // Matched by index with columns in check_rows, so {Stay, Refuse, Stay, Refuse} allows navigation
  // in both windows and refuses new windows in both.
  std::array<TargetClass, 4> expected;
};

// The fatal assertion here returns from this helper alone, not from the calling test, and the rows
// after the bad one go unchecked. Both callers make this their last step, so nothing runs on a
// half-checked table.
void check_rows(const Origins& origins, const std::vector<Row>& rows) {
  // The order is shared with Row::expected and column_names. Moving one entry without the other
  // two would compare answers with the wrong expectation or print the wrong column name.
  const std::pair<RequestingWindow, RequestKind> columns[] = {
      {RequestingWindow::Panel, RequestKind::Navigation},
      {RequestingWindow::Panel, RequestKind::NewWindow},
      {RequestingWindow::BackOffice, RequestKind::Navigation},
      {RequestingWindow::BackOffice, RequestKind::NewWindow},
  };
  const char* column_names[] = {"panel navigation", "panel new window", "back-office navigation",
                                "back-office new window"};
  for (const auto& row : rows) {
    auto target = url::URL::parse(row.url);
    ASSERT_TRUE(target.has_value()) << row.url;
    for (size_t i = 0; i < 4; ++i) {
      // Expectations are not fatal, so one run reports each wrong cell of the table.
      const TargetClass got = classify(*target, columns[i].first, columns[i].second, origins);
      EXPECT_EQ(got, row.expected[i]) << row.url << " in " << column_names[i] << ": got " << to_string(got)
                                      << ", expected " << to_string(row.expected[i]);
    }
  }
}

TEST(NavigationPolicy, ProductionOrigins) {
  auto origins = make_origins("https://zelvo.com.br", "https://backoffice.zelvo.com.br");
  ASSERT_TRUE(origins.ok());
  // Differs by column: a page in the panel window may navigate to a foreign site and stay there,
  // while the same URL as a new window, or from the back-office window in either way, goes
  // outside.
  const std::array<TargetClass, 4> foreign{Stay, Outside, Outside, Outside};
  const std::array<TargetClass, 4> popup{Stay, Stay, Outside, Outside};
  // Scheme, host and port all have to match for a row to count as one of the two origins. https on
  // port 443 matches because that is the default, while http, port 8443 or the www host turns the
  // row foreign. A window that asks for its own origin stays, and one that asks for the other
  // window's origin gets that window's class. data: is the one scheme here whose answer depends on
  // the request kind.
  check_rows(*origins,
             {
                 // The back-office origin.
                 {"https://backoffice.zelvo.com.br/", {BackOffice, BackOffice, Stay, Stay}},
                 {"https://backoffice.zelvo.com.br/clients/7?tab=1#top", {BackOffice, BackOffice, Stay, Stay}},
                 {"https://backoffice.zelvo.com.br:443/x", {BackOffice, BackOffice, Stay, Stay}},
                 {"HTTPS://BACKOFFICE.Zelvo.com.br/x", {BackOffice, BackOffice, Stay, Stay}},
                 {"http://backoffice.zelvo.com.br/x", foreign},
                 {"https://backoffice.zelvo.com.br:8443/x", foreign},
                 // The panel origin.
                 {"https://zelvo.com.br/panel", {Stay, Stay, Panel, Panel}},
                 {"https://zelvo.com.br/", {Stay, Stay, Panel, Panel}},
                 {"https://zelvo.com.br:443/panel/orders", {Stay, Stay, Panel, Panel}},
                 {"http://zelvo.com.br/panel", foreign},
                 {"https://zelvo.com.br:8443/panel", foreign},
                 {"https://www.zelvo.com.br/panel", foreign},
                 // Popup hosts and their subdomains, from the panel only.
                 {"https://facebook.com/dialog/oauth", popup},
                 {"https://www.facebook.com/", popup},
                 {"https://m.business.facebook.com/", popup},
                 {"https://FACEBOOK.COM/", popup},
                 {"http://facebook.com/", popup},
                 {"https://instagram.com/p/1", popup},
                 {"https://www.instagram.com/", popup},
                 {"https://notfacebook.com/", foreign},
                 {"https://facebook.com.evil.example/", foreign},
                 {"https://facebook.co/", foreign},
                 {"https://xinstagram.com/", foreign},
                 {"https://instagram.com.br/", foreign},
                 // Any other web origin.
                 {"https://example.com/", foreign},
                 {"http://192.168.0.1:8080/", foreign},
                 {"https://[::1]/", foreign},
                 // In-window schemes.
                 {"about:blank", {Stay, Stay, Stay, Stay}},
                 {"about:srcdoc", {Stay, Stay, Stay, Stay}},
                 {"blob:https://zelvo.com.br/2f4e9a5c", {Stay, Stay, Stay, Stay}},
                 {"data:text/html,<p>x</p>", {Stay, Refuse, Stay, Refuse}},
                 // Outside-app schemes.
                 {"mailto:ana@example.com", {Outside, Outside, Outside, Outside}},
                 {"MAILTO:ana@example.com", {Outside, Outside, Outside, Outside}},
                 {"tel:+5511999999999", {Outside, Outside, Outside, Outside}},
                 {"sms:+5511999999999", {Outside, Outside, Outside, Outside}},
                 {"whatsapp://send?phone=5511999999999", {Outside, Outside, Outside, Outside}},
                 // Everything else.
                 {"file:///etc/passwd", {Refuse, Refuse, Refuse, Refuse}},
                 {"zelvo://panel/orders", {Refuse, Refuse, Refuse, Refuse}},
                 {"javascript:alert(1)", {Refuse, Refuse, Refuse, Refuse}},
                 {"ftp://example.com/", {Refuse, Refuse, Refuse, Refuse}},
                 {"wss://zelvo.com.br/socket", {Refuse, Refuse, Refuse, Refuse}},
                 {"mailtox:ana@example.com", {Refuse, Refuse, Refuse, Refuse}},
                 {"intent://scan#Intent;end", {Refuse, Refuse, Refuse, Refuse}},
             });
}

TEST(NavigationPolicy, LoopbackBuildOrigins) {
  auto config = build_builtin_config();
  ASSERT_TRUE(config.ok());
  // Points into config, which has to stay alive until check_rows is done.
  const Origins* origins = &config->origins;
  const std::array<TargetClass, 4> foreign{Stay, Outside, Outside, Outside};
  // These rows hold for the loopback origins the test build is configured with.
  if (origins->panel_origin.serialize() != "http://127.0.0.1:18431" ||
      origins->backoffice_origin.serialize() != "http://localhost:18432") {
    // Leaves the test at once and reports it as skipped, so a build with other origins does not
    // fail on rows that cannot hold for it.
    GTEST_SKIP() << "built with other origins";
  }
  check_rows(*origins, {
                           {"http://localhost:18432/", {BackOffice, BackOffice, Stay, Stay}},
                           {"http://LOCALHOST:18432/x", {BackOffice, BackOffice, Stay, Stay}},
                           {"http://127.0.0.1:18431/panel", {Stay, Stay, Panel, Panel}},
                           {"http://127.0.0.1:18431/panel/orders?x=1", {Stay, Stay, Panel, Panel}},
                           {"https://127.0.0.1:18431/panel", foreign},
                           {"https://localhost:18432/", foreign},
                           {"http://127.0.0.1:18432/", foreign},
                           {"http://localhost:18431/panel", foreign},
                           {"http://127.0.0.1/panel", foreign},
                       });
}

TEST(PopupHosts, WholeLabelsOnly) {
  const std::pair<const char*, bool> cases[] = {
      {"facebook.com", true},      {"www.facebook.com", true},   {"a.b.c.facebook.com", true},
      {"instagram.com", true},     {"l.instagram.com", true},    {"notfacebook.com", false},
      {"facebook.com.evil.example", false}, {"facebook.co", false}, {".facebook.com", true},
      {"facebookcom", false},      {"", false},                  {"com", false},
      {"facebook.com.", false},    {"instagram.com.br", false},
  };
  // The quotes around the host keep the empty one visible in a failure message.
  for (const auto& [host, expected] : cases) EXPECT_EQ(is_popup_host(host), expected) << "`" << host << "`";
}

}  // namespace
}  // namespace zelvo
