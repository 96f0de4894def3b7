// Download file names and paths, and which launch links are delivered: pure
// functions, checked as tables.

#include <gtest/gtest.h>

#include <set>

#include "shell/gtk/deep_links.h"
#include "shell/gtk/download_destination.h"

namespace zelvo::testing {
namespace {

using shell::gtk::safe_download_name;
using shell::gtk::unique_download_path;

// Feeds literal inputs to the naming helpers and the launch-link filter and compares the results
// with literal answers. One helper reduces a suggested name to a bare file name; the other picks a
// free path for a name, with a callback saying which are taken. The link test drives one DeepLinks
// object through several steps, and what it holds carries over between them.
TEST(DownloadName, IsAlwaysAPlainVisibleFileName) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"report.pdf", "report.pdf"},
      {"../../evil.sh", "evil.sh"},
      {"..\\..\\evil.bat", "evil.bat"},
      {"/etc/passwd", "passwd"},
      {".bashrc", "bashrc"},
      {"...hidden", "hidden"},
      {"", "download"},
      {"..", "download"},
      {"   ", "download"},
      {"dir/", "download"},
      {" spaced name.txt ", "spaced name.txt"},
      {"line\nbreak\t.txt", "linebreak.txt"},
      {"relatório final.pdf", "relatório final.pdf"},
  };
  for (const auto& [suggested, expected] : cases) EXPECT_EQ(safe_download_name(suggested), expected) << suggested;
}

TEST(DownloadPath, NeverNamesAnExistingFile) {
  const std::filesystem::path folder = "/home/u/Downloads";
  struct Case {
    std::string name;
    std::set<std::string> existing;
    std::string expected;
  };
  // The number goes before the last extension only, so archive.tar.gz becomes archive.tar (1).gz,
  // or at the end when there is none. Counting passes over taken numbers: with a.pdf, a (1).pdf
  // and a (2).pdf present, the answer is a (3).pdf.
  const std::vector<Case> cases = {
      {"a.pdf", {}, "a.pdf"},
      {"a.pdf", {"a.pdf"}, "a (1).pdf"},
      {"a.pdf", {"a.pdf", "a (1).pdf", "a (2).pdf"}, "a (3).pdf"},
      {"README", {"README"}, "README (1)"},
      {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar (1).gz"},
      {"download", {"download", "download (1)"}, "download (2)"},
  };
  for (const auto& c : cases) {
    // The parent is compared too, so a candidate outside folder counts as free and then fails the
    // comparison below.
    auto path = unique_download_path(folder, c.name, [&](const std::filesystem::path& candidate) {
      return candidate.parent_path() == folder && c.existing.contains(candidate.filename().string());
    });
    EXPECT_EQ(path, folder / c.expected) << c.name;
  }
}

TEST(DeepLinks, OnlyClaimedSchemesAreDelivered) {
  shell::gtk::DeepLinks links({"zelvo"});
  // Schemes match whatever their case, and the kept links hold their order and spelling.
  EXPECT_EQ(links.claimed({"zelvo://panel/a", "https://zelvo.com.br/", "ZELVO://panel/b", "file:///tmp/x",
                           "zelvo:opaque", "not a url"}),
            (shell::LinkList{"zelvo://panel/a", "ZELVO://panel/b", "zelvo:opaque"}));

  // Launch links that hold none of the claimed scheme count as no links.
  links.set_launch_links({"file:///tmp/x"});
  auto none = links.current_links();
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none.value().has_value());

  links.set_launch_links({"https://a/", "zelvo://panel/x"});
  auto some = links.current_links();
  ASSERT_TRUE(some.ok());
  EXPECT_EQ(some.value(), (shell::LinkList{"zelvo://panel/x"}));

  std::vector<shell::LinkList> heard;
  links.on_open_urls([&](const shell::LinkList& list) { heard.push_back(list); });
  // A list with nothing claimed returns false and must not reach the listener, which is why heard
  // ends with one entry.
  EXPECT_FALSE(links.deliver({"https://a/"}));
  EXPECT_TRUE(links.deliver({"zelvo://panel/y", "mailto:x@y"}));
  EXPECT_EQ(heard, (std::vector<shell::LinkList>{{"zelvo://panel/y"}}));
}

}  // namespace
}  // namespace zelvo::testing
