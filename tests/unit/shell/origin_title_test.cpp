#include "shell/window/origin_title.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zelvo::shell {
namespace {

TEST(TitleWithOrigin, NamesTheOriginAfterThePagesTitleOrTheFallback) {
  struct Case {
    std::string page_title;
    std::string expected;
  };
  const Case cases[] = {
      {"Relatório de vendas", "Relatório de vendas — https://loja.exemplo.com.br"},
      // A page that calls itself the application still names its origin.
      {"Zelvo", "Zelvo — https://loja.exemplo.com.br"},
      {"", "Zelvo — https://loja.exemplo.com.br"},
      {"   \t\n ", "Zelvo — https://loja.exemplo.com.br"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(title_with_origin(c.page_title, "Zelvo", "https://loja.exemplo.com.br"), c.expected) << c.page_title;
}

TEST(PageTitleShown, LeavesNothingThatCouldHideOrReorderTheOrigin) {
  struct Case {
    std::string title;
    std::string expected;
  };
  const std::string forty(40, 'a');
  const Case cases[] = {
      {"  Pedido   nº\t12  ", "Pedido nº 12"},
      // Right-to-left override, isolates and marks would turn the origin
      // that follows around; zero-width characters hide text; controls and
      // a no-break space between words.
      {"Zelvo\u202E", "Zelvo"},
      {"\u2067abc\u2069 \u200Fd\u200Ee", "abc de"},
      {"Ze\u200Blvo\u200D\u2060\u00AD", "Zelvo"},
      {"linha\r\nnova\a\xC2\x85\u00A0fim", "linha nova fim"},
      // Long titles stop in time to leave the origin in sight, counting
      // characters, not bytes.
      {forty, forty},
      {forty + "b", forty + "…"},
      {std::string(20, ' ') + forty + std::string(300, ' ') + "x", forty + "…"},
      {"ação" + std::string(36, 'x') + "çãoÉ", "ação" + std::string(36, 'x') + "…"},
  };
  for (const auto& c : cases) EXPECT_EQ(page_title_shown(c.title), c.expected) << c.title;

  // Bytes that are no UTF-8 are shown as replacement characters, and count.
  std::string replaced;
  for (int i = 0; i < 40; ++i) replaced += "\uFFFD";
  EXPECT_EQ(page_title_shown(std::string(100, '\xE2')), replaced + "…");
  EXPECT_EQ(page_title_shown("a\xFF\xC3" "b"), "a\uFFFD\uFFFDb");
}

TEST(OriginOfAddress, IsTheOriginOfWebPagesAndNothingForAboutPages) {
  struct Case {
    std::string address;
    std::optional<std::string> origin;
  };
  const Case cases[] = {
      {"https://zelvo.com.br/panel/relatorio?x=1#y", "https://zelvo.com.br"},
      {"http://127.0.0.2:18433/cobrir.html", "http://127.0.0.2:18433"},
      {"https://zelvo.com.br:443/", "https://zelvo.com.br"},
      // A host in another script is shown as the engine reaches it, so that
      // a look-alike cannot pass for another name.
      {"https://zelvó.com.br/", "https://xn--zelv-tqa.com.br"},
      {"blob:https://zelvo.com.br/4f0c3c5e-7d1a-4b8e-9d1e-1f2a3b4c5d6e", "https://zelvo.com.br"},
      {"data:text/html,<title>Zelvo</title>", "data:"},
      {"about:blank", std::nullopt},
      {"about:srcdoc", std::nullopt},
      {"", std::nullopt},
      {"não é um endereço", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(origin_of_address(c.address), c.origin) << c.address;
}

TEST(OriginToldByPage, TakesOnlyARealOrigin) {
  EXPECT_EQ(origin_told_by_page("http://127.0.0.2:18433", "about:blank"), "http://127.0.0.2:18433");
  EXPECT_EQ(origin_told_by_page("https://zelvo.com.br", "about:srcdoc"), "https://zelvo.com.br");
  // An opaque origin (a sandboxed document), or anything else, shows the
  // address instead.
  EXPECT_EQ(origin_told_by_page("null", "about:blank"), "about:blank");
  EXPECT_EQ(origin_told_by_page("https://zelvo.com.br/panel", "about:blank"), "about:blank");
  EXPECT_EQ(origin_told_by_page("Zelvo", "about:blank"), "about:blank");
  EXPECT_EQ(origin_told_by_page("", "about:blank"), "about:blank");
}

}  // namespace
}  // namespace zelvo::shell
