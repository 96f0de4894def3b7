/*
 * Checks two questions asked of the pair of application origins that make_origins builds: whether
 * a page may capture media, and whether a request from a document inside a page may be asked
 * about. A last test covers the hook that binds such a pair into a callable. The table tests build
 * the origins once, parse each row's address and compare the answer with the row's flag. Rows
 * share no changing state, so they can be added or reordered freely.
 */
#include "core/media_permission.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvo {
namespace {

struct MediaCase {
  // Has to parse as a URL: a row that does not parse stops its test, and the rows after it are not
  // checked.
  const char* page;
  bool allowed;
};

// Origins shaped like a deployment: the two sites differ in host only, so a
// check that looked at the scheme, the port or the host alone would let some
// of the pages below through.
const MediaCase kCases[] = {
    {"https://zelvo.com.br/panel", true},
    {"https://zelvo.com.br/panel/conversas?id=3#fim", true},
    {"https://zelvo.com.br:443/outra", true},
    {"https://backoffice.zelvo.com.br/", true},
    {"https://backoffice.zelvo.com.br/clientes/7", true},
    {"http://zelvo.com.br/panel", false},
    {"https://zelvo.com.br:8443/panel", false},
    {"https://www.zelvo.com.br/panel", false},
    {"https://zelvo.com.br.example.net/panel", false},
    {"http://backoffice.zelvo.com.br/", false},
    {"https://exemplo.com.br/", false},
    {"https://www.facebook.com/", false},
    {"about:blank", false},
    {"data:text/html,<video>", false},
    {"blob:https://zelvo.com.br/6f1c", true},
    {"blob:https://exemplo.com.br/6f1c", false},
    {"file:///home/user/camera.html", false},
    {"zelvo://panel/camera", false},
};

TEST(MediaPermission, OnlyThePanelAndBackOfficeOriginsMayCapture) {
  auto origins = make_origins("https://zelvo.com.br", "https://backoffice.zelvo.com.br");
  // Must stop the test on failure, because *origins is dereferenced in the loop.
  ASSERT_TRUE(origins.ok()) << origins.error().message;
  for (const auto& entry : kCases) {
    auto page = url::URL::parse(entry.page);
    ASSERT_TRUE(page.has_value()) << entry.page;
    EXPECT_EQ(allows_media_capture(*origins, *page), entry.allowed) << entry.page;
  }
}

TEST(MediaPermission, LoopbackOriginsCompareTheirPorts) {
  auto origins = make_origins("http://127.0.0.1:18431", "http://localhost:18432");
  ASSERT_TRUE(origins.ok()) << origins.error().message;
  const MediaCase cases[] = {
      {"http://127.0.0.1:18431/panel", true},
      {"http://localhost:18432/", true},
      {"http://127.0.0.1:18432/", false},
      {"http://localhost:18431/panel", false},
      {"http://127.0.0.1/panel", false},
  };
  for (const auto& entry : cases) {
    auto page = url::URL::parse(entry.page);
    ASSERT_TRUE(page.has_value()) << entry.page;
    EXPECT_EQ(allows_media_capture(*origins, *page), entry.allowed) << entry.page;
  }
}

// A frame asks only where the top-level page could ask itself, and is named
// by its own origin, whatever site that is; a document without a web origin
// is never asked about.
TEST(MediaPermission, AFrameIsAskedAboutOnlyInsideThePagesThatMayAsk) {
  auto origins = make_origins("https://zelvo.com.br", "https://backoffice.zelvo.com.br");
  ASSERT_TRUE(origins.ok()) << origins.error().message;
  struct RequestCase {
    const char* page;
    const char* requester;  // a page of the requester's origin; "" for an opaque one
    bool asked;
  };
  // Both sides have to pass. An application page as requester does not help inside exemplo.com.br,
  // and an opaque requester is refused even in the panel.
  const RequestCase cases[] = {
      {"https://zelvo.com.br/panel", "https://zelvo.com.br/recibo", true},
      {"https://zelvo.com.br/panel", "https://video.exemplo.com.br/sala", true},
      {"https://zelvo.com.br/panel", "https://backoffice.zelvo.com.br/", true},
      {"https://backoffice.zelvo.com.br/", "https://video.exemplo.com.br/sala", true},
      {"https://zelvo.com.br/panel", "", false},
      {"https://exemplo.com.br/", "https://zelvo.com.br/panel", false},
      {"https://exemplo.com.br/", "https://exemplo.com.br/", false},
      {"about:blank", "https://zelvo.com.br/panel", false},
  };
  for (const auto& entry : cases) {
    auto page = url::URL::parse(entry.page);
    ASSERT_TRUE(page.has_value()) << entry.page;
    // A default-constructed origin is opaque, and rows with an empty requester keep it. Other rows
    // replace it through an unchecked dereference, so their text must parse.
    url::Origin requester;
    if (*entry.requester) requester = url::URL::parse(entry.requester)->origin();
    shell::MediaRequest request{*page, requester, shell::MediaDevices{.camera = true}};
    EXPECT_EQ(may_ask_for_media(*origins, request), entry.asked) << entry.page << " asked by " << entry.requester;
  }
}

TEST(MediaPermission, HookKeepsItsOwnCopyOfTheOrigins) {
  auto origins = make_origins("https://zelvo.com.br", "https://backoffice.zelvo.com.br");
  ASSERT_TRUE(origins.ok());
  shell::MediaPermissionHook hook;
  {
    Origins scratch = *origins;
    hook = make_media_permission_hook(scratch);
    // Overwrites the origins after the hook is made, and the block then ends their life. A hook
    // that only referred to scratch could answer for exemplo.com.br, the reverse of both
    // expectations below.
    scratch = *make_origins("https://exemplo.com.br", "https://outro.exemplo.com.br");
  }
  // The page is its own requester here, so the hook's answer turns on the page's origin alone.
  auto request = [](const char* page) {
    auto address = *url::URL::parse(page);
    return shell::MediaRequest{address, address.origin(), shell::MediaDevices{.microphone = true}};
  };
  EXPECT_TRUE(hook(request("https://zelvo.com.br/panel")));
  EXPECT_FALSE(hook(request("https://exemplo.com.br/")));
}

}  // namespace
}  // namespace zelvo
