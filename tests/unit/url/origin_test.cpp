// Origins as the access checks and the page scripts use them.

#include <gtest/gtest.h>

#include <optional>

#include "url/url.h"

namespace zelvo::url {
namespace {

Origin origin_of(const char* text) {
  std::optional<URL> url = URL::parse(text);
  EXPECT_TRUE(url) << text;
  return url ? url->origin() : Origin();
}

TEST(Origin, SameOriginTable) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"https://a.test:443", "https://a.test", true},
      {"https://a.test/x?y#z", "https://a.test/other", true},
      {"HTTPS://A.TEST/", "https://a.test", true},
      {"http://a.test:80/", "http://a.test/", true},
      {"http://a.test", "https://a.test", false},  // scheme differs
      {"https://a.test:8443", "https://a.test", false},
      {"https://a.test:80", "http://a.test", false},
      {"https://a.test", "https://b.a.test", false},
      {"https://user:pw@a.test", "https://a.test", true},  // credentials are not part of it
      {"http://127.0.0.1:18431/panel", "http://127.0.0.1:18431", true},
      {"http://localhost:18432/x", "http://127.0.0.1:18432/x", false},
      {"blob:https://a.test/uuid", "https://a.test", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(origin_of(c.a).is_same_origin(origin_of(c.b)), c.same) << c.a << " vs " << c.b;
    EXPECT_EQ(origin_of(c.a) == origin_of(c.b), c.same) << c.a << " vs " << c.b;
  }
}

TEST(Origin, SerializationTable) {
  struct Case {
    const char* url;
    const char* origin;
  } cases[] = {
      {"https://zelvo.com.br/panel", "https://zelvo.com.br"},
      {"https://backoffice.zelvo.com.br/", "https://backoffice.zelvo.com.br"},
      {"http://127.0.0.1:18431/panel", "http://127.0.0.1:18431"},
      {"http://localhost:18432", "http://localhost:18432"},
      {"https://a.test:443/", "https://a.test"},
      {"ws://a.test:80/", "ws://a.test"},
      {"wss://a.test:444/", "wss://a.test:444"},
      {"ftp://a.test:21/", "ftp://a.test"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"blob:https://a.test:8443/uuid", "https://a.test:8443"},
      {"blob:ftp://a.test/uuid", "null"},  // only http(s) blob URLs take the inner origin
      {"blob:not a url", "null"},
      {"file:///C:/x", "null"},
      {"zelvo://panel/orders", "null"},
      {"mailto:a@b.test", "null"},
      {"about:blank", "null"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(origin_of(c.url).serialize(), c.origin) << c.url;
  }
}

TEST(Origin, OpaqueOriginsAreNeverSameOrigin) {
  Origin a = origin_of("mailto:a@b.test");
  EXPECT_TRUE(a.is_opaque());
  EXPECT_FALSE(a.is_same_origin(a));
  EXPECT_FALSE(a.is_same_origin(origin_of("https://a.test")));
}

TEST(Origin, TupleDropsTheDefaultPort) {
  Origin explicit_port = Origin::tuple("https", "a.test", 443);
  EXPECT_EQ(explicit_port.port(), std::nullopt);
  EXPECT_EQ(explicit_port.serialize(), "https://a.test");
  EXPECT_TRUE(explicit_port.is_same_origin(origin_of("https://a.test/")));
  EXPECT_EQ(Origin::tuple("http", "a.test", 443).serialize(), "http://a.test:443");
}

}  // namespace
}  // namespace zelvo::url
