/*
 * Checks how two origin texts become the panel and back-office URLs and origins, through
 * make_origins directly and through the built-in configuration, and which texts are refused.
 */
#include "core/origins.h"

#include <gtest/gtest.h>

#include "core/build_info.h"
#include "core/builtin_config.h"

namespace zelvo {
namespace {

TEST(Origins, TheConfigurationsOriginsComeFromTheBuildValues) {
  auto config = build_builtin_config();
  ASSERT_TRUE(config.ok()) << config.error().message;
  const Origins* origins = &config->origins;
  EXPECT_EQ(origins->panel_url.href(), std::string(build_info::kPanelOrigin) + "/panel");
  // The back-office window starts at the root of its origin, while the panel URL gets the path
  // /panel.
  EXPECT_EQ(origins->backoffice_url.href(), std::string(build_info::kBackofficeOrigin) + "/");
  EXPECT_EQ(origins->panel_origin.serialize(), build_info::kPanelOrigin);
  EXPECT_EQ(origins->backoffice_origin.serialize(), build_info::kBackofficeOrigin);
}

TEST(Origins, ProductionOriginsFillTheDefaultPort) {
  auto origins = make_origins("https://zelvo.com.br", "https://backoffice.zelvo.com.br");
  ASSERT_TRUE(origins.ok()) << origins.error().message;
  EXPECT_EQ(origins->panel_url.href(), "https://zelvo.com.br/panel");
  EXPECT_EQ(origins->backoffice_url.href(), "https://backoffice.zelvo.com.br/");
  EXPECT_EQ(origins->panel_origin.serialize(), "https://zelvo.com.br");
  // A default port is held as no port, which is why the serialized origin carries no :443.
  EXPECT_FALSE(origins->panel_origin.port().has_value());
  EXPECT_FALSE(origins->panel_origin.is_same_origin(origins->backoffice_origin));
}

TEST(Origins, ExplicitDefaultPortIsTheSameOrigin) {
  auto origins = make_origins("https://zelvo.com.br:443", "https://backoffice.zelvo.com.br");
  ASSERT_TRUE(origins.ok());
  EXPECT_EQ(origins->panel_url.href(), "https://zelvo.com.br/panel");
}

TEST(Origins, RefusesTextsThatAreNotWebOrigins) {
  // Each text is tried in both positions beside a valid partner, so a refusal can only come from
  // the text itself. An origin is scheme, host and optional port: a path, query, fragment or user
  // name is too much, and 99999 is above the highest port, 65535.
  const char* bad[] = {"",
                       "zelvo.com.br",
                       "ftp://zelvo.com.br",
                       "https://zelvo.com.br/panel",
                       "https://zelvo.com.br?x=1",
                       "https://zelvo.com.br#top",
                       "https://user@zelvo.com.br",
                       "https://zelvo.com.br:99999"};
  for (const char* text : bad) {
    EXPECT_FALSE(make_origins(text, "https://backoffice.zelvo.com.br").ok()) << "panel " << text;
    EXPECT_FALSE(make_origins("https://zelvo.com.br", text).ok()) << "back-office " << text;
  }
}

}  // namespace
}  // namespace zelvo
