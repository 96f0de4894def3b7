// The per-window memory of the access policy's verdicts: a verdict is found
// only for the same command, window and page, and the oldest goes first.

#include "shell/access_verdict_cache.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zelvo::testing {
namespace {

using shell::AccessVerdictCache;

TEST(AccessVerdictCache, FindsAVerdictOnlyForTheSameCommandWindowAndPage) {
  AccessVerdictCache cache;
  // One verdict of each kind is kept, so that a remembered refusal (false) is told apart from
  // nothing remembered (nullopt).
  cache.keep("set_badge", "main", "https://panel.example/panel", true);
  cache.keep("notify", "main", "https://evil.example/", false);
  struct Case {
    const char* command;
    const char* label;
    const char* page;
    std::optional<bool> verdict;
  };
  // All three texts are compared exactly: a slash at the end of the page or a blank after the
  // command makes it another call. Mixing the command of one kept verdict with the page of the
  // other finds nothing, and neither do three empty texts, which were never kept.
  const Case cases[] = {
      {"set_badge", "main", "https://panel.example/panel", true},
      {"notify", "main", "https://evil.example/", false},
      {"set_badge", "backoffice", "https://panel.example/panel", std::nullopt},
      {"set_badge", "main", "https://panel.example/panel/", std::nullopt},
      {"set_badge", "main", "https://evil.example/", std::nullopt},
      {"notify", "main", "https://panel.example/panel", std::nullopt},
      {"set_badge ", "main", "https://panel.example/panel", std::nullopt},
      {"", "", "", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cache.find(c.command, c.label, c.page), c.verdict) << c.command << " " << c.label << " " << c.page;
}

TEST(AccessVerdictCache, ForgetsTheOldestVerdictWhenFull) {
  AccessVerdictCache cache;
  // Runs to kSize inclusive, which is one verdict more than fits, so exactly number 0 is pushed
  // out. Verdicts alternate, true for even numbers, so that finding number 1 must give its own
  // false and not a neighbour's true.
  for (std::size_t i = 0; i <= AccessVerdictCache::kSize; ++i)
    cache.keep("set_badge", "main", "https://panel.example/" + std::to_string(i), i % 2 == 0);
  EXPECT_EQ(cache.find("set_badge", "main", "https://panel.example/0"), std::nullopt);
  EXPECT_EQ(cache.find("set_badge", "main", "https://panel.example/1"), false);
  EXPECT_EQ(cache.find("set_badge", "main", "https://panel.example/" + std::to_string(AccessVerdictCache::kSize)),
            AccessVerdictCache::kSize % 2 == 0);
}

TEST(AccessVerdictCache, KeepsNoVerdictForAHugeAddress) {
  AccessVerdictCache cache;
  // 5022 bytes in all. Such a verdict is dropped without any error, so whoever calls keep() cannot
  // count on finding it afterwards.
  const std::string page = "https://panel.example/" + std::string(5000, 'a');
  cache.keep("set_badge", "main", page, true);
  EXPECT_EQ(cache.find("set_badge", "main", page), std::nullopt);
}

}  // namespace
}  // namespace zelvo::testing
