// What the application relies on when it parses a URL: serialization,
// components, opaque paths, and the shapes of its own deep links.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "url/url.h"

namespace zelvo::url {
namespace {

struct Components {
  const char* input;
  const char* href;
  const char* protocol;
  const char* host;
  const char* pathname;
  const char* search;
  const char* hash;
};

class ParsesTo : public testing::TestWithParam<Components> {};

TEST_P(ParsesTo, AllComponents) {
  const Components& c = GetParam();
  std::optional<URL> url = URL::parse(c.input);
  ASSERT_TRUE(url) << c.input;
  EXPECT_EQ(url->href(), c.href);
  EXPECT_EQ(url->protocol(), c.protocol);
  EXPECT_EQ(url->host(), c.host);
  EXPECT_EQ(url->pathname(), c.pathname);
  EXPECT_EQ(url->search(), c.search);
  EXPECT_EQ(url->hash(), c.hash);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParsesTo,
    testing::Values(
        // The panel URL in production and in the test set-up.
        Components{"https://zelvo.com.br/panel", "https://zelvo.com.br/panel", "https:",
                   "zelvo.com.br", "/panel", "", ""},
        Components{"http://127.0.0.1:18431/panel", "http://127.0.0.1:18431/panel", "http:",
                   "127.0.0.1:18431", "/panel", "", ""},
        // Scheme and host are lower-cased; a web URL without a path gets "/".
        Components{"HTTPS://X.TEST", "https://x.test/", "https:", "x.test", "/", "", ""},
        Components{"http://localhost:18432", "http://localhost:18432/", "http:",
                   "localhost:18432", "/", "", ""},
        // The default port is not kept, another one is.
        Components{"https://a.test:443/x", "https://a.test/x", "https:", "a.test", "/x", "", ""},
        Components{"https://a.test:8443/x", "https://a.test:8443/x", "https:", "a.test:8443", "/x",
                   "", ""},
        // Spaces in paths are percent-encoded, in queries of special URLs too.
        Components{"https://a.test/my orders/a b?q=a b#x y",
                   "https://a.test/my%20orders/a%20b?q=a%20b#x%20y", "https:", "a.test",
                   "/my%20orders/a%20b", "?q=a%20b", "#x%20y"},
        // Backslashes separate segments in special URLs; dot segments resolve.
        Components{"https://a.test\\a\\..\\b\\.\\c", "https://a.test/b/c", "https:", "a.test",
                   "/b/c", "", ""},
        Components{"https://a.test/a/%2e%2E/b/%2e/c", "https://a.test/b/c", "https:", "a.test",
                   "/b/c", "", ""},
        // Non-ASCII hosts go through domain to ASCII; IP addresses are
        // serialized canonically.
        Components{"https://café.example/", "https://xn--caf-dma.example/", "https:",
                   "xn--caf-dma.example", "/", "", ""},
        Components{"http://0x7f.1/", "http://127.0.0.1/", "http:", "127.0.0.1", "/", "", ""},
        Components{"http://[0:0:0:0:0:0:0:1]:8080/", "http://[::1]:8080/", "http:", "[::1]:8080",
                   "/", "", ""},
        // The outside-app schemes have opaque paths.
        Components{"mailto:someone@example.org?subject=Oi", "mailto:someone@example.org?subject=Oi",
                   "mailto:", "", "someone@example.org", "?subject=Oi", ""},
        Components{"tel:+55 11 99999-0000", "tel:+55 11 99999-0000", "tel:", "",
                   "+55 11 99999-0000", "", ""},
        Components{"sms:+5511999990000?body=oi", "sms:+5511999990000?body=oi", "sms:", "",
                   "+5511999990000", "?body=oi", ""},
        Components{"WhatsApp://send?phone=5511999990000", "whatsapp://send?phone=5511999990000",
                   "whatsapp:", "send", "", "?phone=5511999990000", ""},
        // The application's own deep links: a non-special URL with an
        // opaque host.
        Components{"zelvo://panel/orders/42?tab=items#top", "zelvo://panel/orders/42?tab=items#top",
                   "zelvo:", "panel", "/orders/42", "?tab=items", "#top"},
        Components{"zelvo://panel:8080/x", "zelvo://panel:8080/x", "zelvo:", "panel:8080", "/x", "",
                   ""},
        Components{"zelvo://Panel/A%2fB", "zelvo://Panel/A%2fB", "zelvo:", "Panel", "/A%2fB", "",
                   ""}));

TEST(UrlParse, OpaquePathsHaveNoHostAndANullOrigin) {
  for (const char* input : {"mailto:a@b.test", "tel:+5511999990000", "sms:+5511999990000",
                            "whatsapp:send?phone=1"}) {
    std::optional<URL> url = URL::parse(input);
    ASSERT_TRUE(url) << input;
    EXPECT_TRUE(url->has_opaque_path()) << input;
    EXPECT_FALSE(url->has_host()) << input;
    EXPECT_TRUE(url->origin().is_opaque()) << input;
    EXPECT_EQ(url->origin().serialize(), "null") << input;
  }
}

TEST(UrlParse, DeepLinkComponents) {
  std::optional<URL> link = URL::parse("zelvo://panel/orders/42?tab=items#top");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->scheme(), "zelvo");
  EXPECT_EQ(link->host_kind(), HostKind::Opaque);
  EXPECT_EQ(link->hostname(), "panel");
  EXPECT_EQ(link->pathname(), "/orders/42");
  EXPECT_EQ(link->query(), "tab=items");
  EXPECT_EQ(link->fragment(), "top");
  EXPECT_FALSE(link->is_special());

  std::optional<URL> with_port = URL::parse("zelvo://panel:8080/x");
  ASSERT_TRUE(with_port);
  EXPECT_EQ(with_port->port_number(), 8080);
  EXPECT_EQ(with_port->port(), "8080");

  std::optional<URL> with_user = URL::parse("zelvo://user@panel/x");
  ASSERT_TRUE(with_user);
  EXPECT_EQ(with_user->username(), "user");
  EXPECT_TRUE(with_user->has_credentials());
  EXPECT_EQ(with_user->hostname(), "panel");
}

TEST(UrlParse, Failures) {
  for (const char* input : {
           "",                          // nothing
           "panel/orders",              // relative without a base
           "https://",                  // a special URL needs a host
           "https://a b.test/",         // space in a domain
           "https://a.test:65536/",     // port out of range
           "https://a.test:80a/",       // port with a letter
           "http://1.2.3.4.5/",         // ends in a number but is no IPv4 address
           "http://256.0.0.1/",         // IPv4 part too large
           "http://[1::2::3]/",         // two compressions
           "http://[::1/",              // unclosed bracket
           "zelvo://pa nel/",           // forbidden code point in an opaque host
           "https://user@/",            // credentials without a host
       }) {
    EXPECT_FALSE(URL::parse(input)) << input;
  }
}

TEST(UrlParse, RelativeAgainstBase) {
  struct Case {
    const char* input;
    const char* base;
    const char* href;
  } cases[] = {
      {"orders/42", "https://zelvo.com.br/panel/", "https://zelvo.com.br/panel/orders/42"},
      {"../admin", "https://zelvo.com.br/panel/x", "https://zelvo.com.br/admin"},
      {"//cdn.test/a.js", "https://zelvo.com.br/panel", "https://cdn.test/a.js"},
      {"?tab=items", "https://zelvo.com.br/panel#x", "https://zelvo.com.br/panel?tab=items"},
      {"#top", "https://zelvo.com.br/panel?a=1", "https://zelvo.com.br/panel?a=1#top"},
      {"#f", "mailto:a@b.test", "mailto:a@b.test#f"},
      {"/D:/x", "file:///C:/dir/file", "file:///D:/x"},
      {"/x", "file:///C:/dir/file", "file:///C:/x"},  // the drive letter stays
      {"D:/x", "file:///C:/dir/file", "d:/x"},        // "D:" alone is a scheme
      {"..", "file:///C:/", "file:///C:/"},
  };
  for (const Case& c : cases) {
    std::optional<URL> url = URL::parse(c.input, c.base);
    ASSERT_TRUE(url) << c.input << " against " << c.base;
    EXPECT_EQ(url->href(), c.href) << c.input << " against " << c.base;
  }
  EXPECT_FALSE(URL::parse("x", "mailto:a@b.test"));
  EXPECT_FALSE(URL::parse("x", "not a url"));
}

TEST(UrlParse, StripsControlsAndTabsAndNewlines) {
  std::optional<URL> url = URL::parse(" \t https://zel\nvo.com.br/pa\tnel\r\n ");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "https://zelvo.com.br/panel");
}

TEST(UrlParse, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  std::optional<URL> url = URL::parse("https://a.test/\xff\xc3");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->pathname(), "/%EF%BF%BD%EF%BF%BD");
  // In a domain they cannot be turned into ASCII.
  EXPECT_FALSE(URL::parse("https://a\xff.test/"));
}

TEST(UrlParse, SerializeCanLeaveOutTheFragment) {
  std::optional<URL> url = URL::parse("https://zelvo.com.br/panel?a=1#top");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->serialize(), "https://zelvo.com.br/panel?a=1#top");
  EXPECT_EQ(url->serialize(true), "https://zelvo.com.br/panel?a=1");
}

TEST(UrlParse, PathThatLooksLikeAnAuthorityKeepsItsGuard) {
  // A non-special URL without a host whose path starts with an empty
  // segment must serialize so that it parses back the same.
  std::optional<URL> url = URL::parse("web+demo:/.//not-a-host/");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "web+demo:/.//not-a-host/");
  EXPECT_EQ(url->pathname(), "//not-a-host/");
  std::optional<URL> again = URL::parse(url->href());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->href(), url->href());
}

}  // namespace
}  // namespace zelvo::url
