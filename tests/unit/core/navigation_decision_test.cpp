// What a window does with a navigation, by when it asks (as the request
// starts; or once the window's own page has its response), who started it
// (the window's page, or another document) and whether the user did, and
// where the target belongs.

#include "core/navigation_decision.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvo {
namespace {

using shell::Activation;
using shell::Initiator;
using shell::NavigationStage;

constexpr auto kRequest = NavigationStage::Request;
constexpr auto kResponse = NavigationStage::PageResponse;
constexpr auto kClick = Activation::User;
constexpr auto kNoClick = Activation::None;
constexpr auto kPage = Initiator::Page;
constexpr auto kOther = Initiator::OtherDocument;
constexpr auto kPanel = RequestingWindow::Panel;
constexpr auto kBackoffice = RequestingWindow::BackOffice;

struct Case {
  RequestingWindow window;
  NavigationStage stage;
  Initiator initiator;
  Activation activation;
  const char* url;
  NavigationVerdict verdict;
};

TEST(NavigationDecision, FollowsTheTable) {
  const auto origins = *make_origins("https://zelvo.com.br", "https://backoffice.zelvo.com.br");
  using V = NavigationVerdict;
  const Case cases[] = {
      // The window's page navigates itself: the class decides, click or not.
      // Outside-app schemes go to the desktop after an await or a timer as on
      // a click.
      {kPanel, kRequest, kPage, kNoClick, "mailto:ana@example.com", V::Launch},
      {kPanel, kRequest, kPage, kClick, "mailto:ana@example.com", V::Launch},
      {kPanel, kRequest, kPage, kNoClick, "tel:+5511999990000", V::Launch},
      {kPanel, kRequest, kPage, kNoClick, "sms:+5511999990000", V::Launch},
      {kPanel, kRequest, kPage, kNoClick, "whatsapp://send?phone=1", V::Launch},
      {kBackoffice, kRequest, kPage, kNoClick, "mailto:ana@example.com", V::Launch},
      // ... foreign pages stay in the panel (a sign-in elsewhere), and go to
      // the browser from the back-office, without a click too ...
      {kPanel, kRequest, kPage, kNoClick, "https://login.example.com/entrar", V::Load},
      {kPanel, kRequest, kPage, kNoClick, "https://www.facebook.com/", V::Load},
      {kBackoffice, kRequest, kPage, kNoClick, "https://example.com/", V::Launch},
      {kBackoffice, kRequest, kPage, kClick, "https://www.facebook.com/", V::Launch},
      // ... and the other site's pages switch windows.
      {kPanel, kRequest, kPage, kNoClick, "https://backoffice.zelvo.com.br/x", V::Switch},
      {kBackoffice, kRequest, kPage, kNoClick, "https://zelvo.com.br/panel", V::Switch},
      {kPanel, kRequest, kPage, kNoClick, "https://zelvo.com.br/panel/x", V::Load},
      {kBackoffice, kRequest, kPage, kNoClick, "https://backoffice.zelvo.com.br/x", V::Load},
      // Another document (a frame, or another origin): outside-app schemes
      // only on the user's click, whatever the frame.
      {kPanel, kRequest, kOther, kClick, "mailto:ana@example.com", V::Launch},
      {kPanel, kRequest, kOther, kNoClick, "mailto:ana@example.com?attach=/etc/passwd", V::Refuse},
      {kPanel, kRequest, kOther, kNoClick, "tel:+5511999990000", V::Refuse},
      {kPanel, kRequest, kOther, kNoClick, "whatsapp://send?phone=1", V::Refuse},
      {kBackoffice, kRequest, kOther, kClick, "mailto:ana@example.com", V::Launch},
      {kBackoffice, kRequest, kOther, kNoClick, "mailto:ana@example.com", V::Refuse},
      // ... web pages load in the frame that asked, foreign ones in the
      // back-office too, click or not ...
      {kPanel, kRequest, kOther, kNoClick, "https://example.com/", V::Load},
      {kPanel, kRequest, kOther, kClick, "https://example.com/", V::Load},
      {kPanel, kRequest, kOther, kNoClick, "https://zelvo.com.br/panel/x", V::Load},
      {kBackoffice, kRequest, kOther, kNoClick, "https://example.com/frame", V::Load},
      {kBackoffice, kRequest, kOther, kClick, "https://www.facebook.com/", V::Load},
      {kBackoffice, kRequest, kOther, kNoClick, "https://backoffice.zelvo.com.br/x", V::Load},
      // ... but never the other window's site: no switch, no request.
      {kPanel, kRequest, kOther, kNoClick, "https://backoffice.zelvo.com.br/conta/excluir?confirmar=sim", V::Refuse},
      {kPanel, kRequest, kOther, kClick, "https://backoffice.zelvo.com.br/x", V::Refuse},
      {kBackoffice, kRequest, kOther, kNoClick, "https://zelvo.com.br/panel", V::Refuse},
      {kBackoffice, kRequest, kOther, kClick, "https://zelvo.com.br/panel", V::Refuse},
      // In-window schemes load; the rest is dropped whoever asks.
      {kPanel, kRequest, kOther, kNoClick, "about:blank", V::Load},
      {kPanel, kRequest, kOther, kNoClick, "data:text/html,x", V::Load},
      {kBackoffice, kRequest, kOther, kNoClick, "blob:https://backoffice.zelvo.com.br/1", V::Load},
      {kPanel, kRequest, kPage, kClick, "file:///etc/passwd", V::Refuse},
      {kPanel, kRequest, kOther, kClick, "file:///etc/passwd", V::Refuse},
      {kPanel, kRequest, kPage, kClick, "javascript:alert(1)", V::Refuse},
      {kPanel, kRequest, kPage, kNoClick, "zelvo://panel", V::Refuse},
      // The window's page gets its response: the page's own navigations load
      // wherever they lead ...
      {kPanel, kResponse, kPage, kNoClick, "https://example.com/", V::Load},
      {kPanel, kResponse, kPage, kClick, "https://example.com/", V::Load},
      {kBackoffice, kResponse, kPage, kNoClick, "https://backoffice.zelvo.com.br/x", V::Load},
      // ... another document's navigation of the whole window to another
      // site goes to the browser on a click, and is dropped without one ...
      {kPanel, kResponse, kOther, kClick, "https://login.example.com/", V::Launch},
      {kPanel, kResponse, kOther, kClick, "http://127.0.0.2:18433/", V::Launch},
      {kPanel, kResponse, kOther, kNoClick, "https://login.example.com/", V::Refuse},
      {kPanel, kResponse, kOther, kClick, "https://www.facebook.com/", V::Launch},
      {kBackoffice, kResponse, kOther, kClick, "https://example.com/", V::Launch},
      {kBackoffice, kResponse, kOther, kNoClick, "https://example.com/", V::Refuse},
      // ... the other application site never loads in the window, click or
      // not ...
      {kPanel, kResponse, kOther, kNoClick, "https://backoffice.zelvo.com.br/x", V::Refuse},
      {kPanel, kResponse, kOther, kClick, "https://backoffice.zelvo.com.br/x", V::Refuse},
      {kBackoffice, kResponse, kOther, kClick, "https://zelvo.com.br/panel", V::Refuse},
      // ... while a page of the window's own site, or one that is not on the
      // web, loads as it would in a browser.
      {kPanel, kResponse, kOther, kNoClick, "https://zelvo.com.br/panel/x", V::Load},
      {kBackoffice, kResponse, kOther, kNoClick, "https://backoffice.zelvo.com.br/x", V::Load},
      {kPanel, kResponse, kOther, kNoClick, "data:text/html,x", V::Load},
      {kPanel, kResponse, kOther, kNoClick, "about:blank", V::Load},
      // The same site on another scheme or port is another site.
      {kPanel, kResponse, kOther, kNoClick, "http://zelvo.com.br/panel", V::Refuse},
      {kPanel, kResponse, kOther, kNoClick, "https://zelvo.com.br:8443/panel", V::Refuse},
  };
  for (const auto& c : cases) {
    const shell::NavigationRequest request{*url::URL::parse(c.url), c.stage, c.activation, c.initiator};
    EXPECT_EQ(to_string(decide_navigation(request, c.window, origins)), to_string(c.verdict))
        << c.url << (c.window == kPanel ? " panel" : " back-office")
        << (c.stage == kRequest ? " request" : " response") << (c.initiator == kPage ? " page" : " other")
        << (c.activation == kClick ? " click" : " no click");
  }
}

TEST(NavigationDecision, ForeignSitesAreWebPagesOfNeitherSite) {
  const auto origins = *make_origins("https://zelvo.com.br", "https://backoffice.zelvo.com.br");
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com/", true},
      {"http://zelvo.com.br/", true},
      {"https://zelvo.com.br:443/panel", false},
      {"https://backoffice.zelvo.com.br/", false},
      {"https://sub.zelvo.com.br/", true},
      {"mailto:ana@example.com", false},
      {"about:blank", false},
  };
  for (const auto& [url, foreign] : cases) EXPECT_EQ(is_foreign_site(*url::URL::parse(url), origins), foreign) << url;
}

}  // namespace
}  // namespace zelvo
