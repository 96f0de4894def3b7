// The URL API setters, through the parser's state overrides. The deep-link
// handling sets pathname and search on a copy of the panel URL, so those
// cases come first.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "url/url.h"

namespace zelvo::url {
namespace {

URL parsed(const char* text) {
  std::optional<URL> url = URL::parse(text);
  EXPECT_TRUE(url) << text;
  return url ? *url : *URL::parse("invalid:");
}

enum class Field { Protocol, Username, Password, Host, Hostname, Port, Pathname, Search, Hash };

bool set(URL& url, Field field, const std::string& value) {
  switch (field) {
    case Field::Protocol: return url.set_protocol(value);
    case Field::Username: return url.set_username(value);
    case Field::Password: return url.set_password(value);
    case Field::Host: return url.set_host(value);
    case Field::Hostname: return url.set_hostname(value);
    case Field::Port: return url.set_port(value);
    case Field::Pathname: return url.set_pathname(value);
    case Field::Search: return url.set_search(value);
    case Field::Hash: return url.set_hash(value);
  }
  return false;
}

struct SetterCase {
  const char* url;
  Field field;
  const char* value;
  bool accepted;
  const char* href;
};

class Setter : public testing::TestWithParam<SetterCase> {};

TEST_P(Setter, GivesHref) {
  const SetterCase& c = GetParam();
  URL url = parsed(c.url);
  EXPECT_EQ(set(url, c.field, c.value), c.accepted) << c.url << " <- " << c.value;
  EXPECT_EQ(url.href(), c.href) << c.url << " <- " << c.value;
  // Whatever a setter does, the result must parse back to itself.
  std::optional<URL> again = URL::parse(url.href());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->href(), url.href());
}

INSTANTIATE_TEST_SUITE_P(
    DeepLinks, Setter,
    testing::Values(
        SetterCase{"https://zelvo.com.br/panel", Field::Pathname, "/panel/a\\..\\..\\admin", true,
                   "https://zelvo.com.br/admin"},
        SetterCase{"https://zelvo.com.br/panel", Field::Pathname, "/panel/orders/42", true,
                   "https://zelvo.com.br/panel/orders/42"},
        SetterCase{"https://zelvo.com.br/panel", Field::Pathname, "/panel/%2e%2e/%2E%2e/x", true,
                   "https://zelvo.com.br/x"},
        SetterCase{"https://zelvo.com.br/panel", Field::Pathname, "/panel/a b?c#d", true,
                   "https://zelvo.com.br/panel/a%20b%3Fc%23d"},
        SetterCase{"https://zelvo.com.br/panel", Field::Search, "tab=items", true,
                   "https://zelvo.com.br/panel?tab=items"},
        SetterCase{"https://zelvo.com.br/panel?old=1", Field::Search, "?tab=items", true,
                   "https://zelvo.com.br/panel?tab=items"},
        SetterCase{"https://zelvo.com.br/panel?old=1", Field::Search, "", true,
                   "https://zelvo.com.br/panel"},
        SetterCase{"https://zelvo.com.br/panel?a=1", Field::Search, "q='x y'#z", true,
                   "https://zelvo.com.br/panel?q=%27x%20y%27%23z"},
        SetterCase{"https://zelvo.com.br/panel#top", Field::Hash, "", true,
                   "https://zelvo.com.br/panel"},
        SetterCase{"https://zelvo.com.br/panel", Field::Hash, "#a b", true,
                   "https://zelvo.com.br/panel#a%20b"}));

INSTANTIATE_TEST_SUITE_P(
    Components, Setter,
    testing::Values(
        // protocol: only between special schemes, or between non-special ones.
        SetterCase{"http://a.test/", Field::Protocol, "https", true, "https://a.test/"},
        SetterCase{"http://a.test:443/", Field::Protocol, "https:", true, "https://a.test/"},
        SetterCase{"http://a.test/", Field::Protocol, "zelvo", true, "http://a.test/"},
        SetterCase{"zelvo://panel/", Field::Protocol, "https", true, "zelvo://panel/"},
        SetterCase{"zelvo://panel/", Field::Protocol, "web+x", true, "web+x://panel/"},
        SetterCase{"http://u@a.test/", Field::Protocol, "file", true, "http://u@a.test/"},
        SetterCase{"http://a.test/", Field::Protocol, "1http", false, "http://a.test/"},
        // username and password are percent-encoded; they need a host.
        SetterCase{"https://a.test/", Field::Username, "us er@x", true,
                   "https://us%20er%40x@a.test/"},
        SetterCase{"https://u@a.test/", Field::Password, "p:w", true, "https://u:p%3Aw@a.test/"},
        SetterCase{"https://u:p@a.test/", Field::Password, "", true, "https://u@a.test/"},
        SetterCase{"mailto:a@b.test", Field::Username, "x", false, "mailto:a@b.test"},
        SetterCase{"file:///x", Field::Username, "x", false, "file:///x"},
        // host and hostname.
        SetterCase{"https://a.test:8443/p", Field::Host, "b.test:9443", true,
                   "https://b.test:9443/p"},
        SetterCase{"https://a.test:8443/p", Field::Host, "b.test", true, "https://b.test:8443/p"},
        SetterCase{"https://a.test:8443/p", Field::Hostname, "b.test:1", false,
                   "https://a.test:8443/p"},
        SetterCase{"https://a.test/p", Field::Hostname, "Café.test", true,
                   "https://xn--caf-dma.test/p"},
        SetterCase{"https://a.test/p", Field::Host, "", false, "https://a.test/p"},
        SetterCase{"https://a.test/p", Field::Host, "a b", false, "https://a.test/p"},
        SetterCase{"zelvo://panel/p", Field::Host, "", true, "zelvo:///p"},
        SetterCase{"zelvo://u@panel/p", Field::Host, "", true, "zelvo://u@panel/p"},
        SetterCase{"file://server/p", Field::Host, "localhost", true, "file:///p"},
        SetterCase{"mailto:a@b.test", Field::Host, "x", false, "mailto:a@b.test"},
        // port: the default port is dropped; trailing junk after digits is ignored.
        SetterCase{"https://a.test/", Field::Port, "8443", true, "https://a.test:8443/"},
        SetterCase{"https://a.test:8443/", Field::Port, "443", true, "https://a.test/"},
        SetterCase{"https://a.test:8443/", Field::Port, "", true, "https://a.test/"},
        SetterCase{"https://a.test/", Field::Port, "81abc", true, "https://a.test:81/"},
        SetterCase{"https://a.test/", Field::Port, "abc", false, "https://a.test/"},
        SetterCase{"https://a.test/", Field::Port, "65536", false, "https://a.test/"},
        SetterCase{"file:///x", Field::Port, "8080", false, "file:///x"},
        // pathname on non-special URLs and URLs without a host.
        SetterCase{"zelvo://panel/a", Field::Pathname, "b/c", true, "zelvo://panel/b/c"},
        SetterCase{"web+x:/a", Field::Pathname, "//b", true, "web+x:/.//b"},
        SetterCase{"mailto:a@b.test", Field::Pathname, "/x", false, "mailto:a@b.test"},
        SetterCase{"file:///C:/a", Field::Pathname, "/D|/b/..", true, "file:///D:/"},
        // A space that ends an opaque path before "?" or "#" is encoded, so
        // removing the query or fragment cannot leave a trailing space that
        // a re-parse would trim.
        SetterCase{"sc:a #f", Field::Hash, "", true, "sc:a%20"},
        SetterCase{"sc:a ?q", Field::Search, "", true, "sc:a%20"},
        SetterCase{"sc:a b?q#f", Field::Search, "", true, "sc:a b#f"}));

TEST(SetterHref, ReplacesTheWholeUrlOrNothing) {
  URL url = parsed("https://zelvo.com.br/panel");
  EXPECT_TRUE(url.set_href("zelvo://panel/x"));
  EXPECT_EQ(url.href(), "zelvo://panel/x");
  EXPECT_FALSE(url.set_href("not a url"));
  EXPECT_EQ(url.href(), "zelvo://panel/x");
}

TEST(SetterCopy, SettingACopyLeavesTheOriginal) {
  const URL panel = parsed("https://zelvo.com.br/panel");
  URL copy = panel;
  ASSERT_TRUE(copy.set_pathname("/panel/orders/42"));
  ASSERT_TRUE(copy.set_search("tab=items"));
  EXPECT_EQ(copy.href(), "https://zelvo.com.br/panel/orders/42?tab=items");
  EXPECT_EQ(panel.href(), "https://zelvo.com.br/panel");
}

}  // namespace
}  // namespace zelvo::url
