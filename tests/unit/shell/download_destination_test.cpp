// Download file names and paths: pure functions, checked as tables.

#include "shell/downloads/download_destination.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "scratch_folder.h"

namespace zelvo::testing {
namespace {

using shell::download_path_taken;
using shell::safe_download_name;
using shell::unique_download_path;

TEST(DownloadName, IsAlwaysAPlainVisibleFileName) {
  // Only the part after the last slash or backslash counts, then leading dots, outer blanks and
  // control characters go. When nothing is left, as for ".." or "dir/", the name is "download".
  // Blanks inside the name and non-ASCII letters stay.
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

// A suggested name longer than a file system takes is cut to
// kMaxDownloadNameBytes: before a short extension, which is kept, and never
// inside a UTF-8 sequence.
TEST(DownloadName, LongNamesAreCutToTheLimit) {
  constexpr size_t kLimit = shell::kMaxDownloadNameBytes;
  const std::string c_cedilla = "\xc3\xa7";  // two bytes
  std::string cedillas;
  // Makes twice kLimit bytes, more than enough for the rows below to cut from.
  for (size_t i = 0; i < kLimit; ++i) cedillas += c_cedilla;
  // The extension's bytes are taken off the limit first: ".pdf" leaves kLimit - 4 for the stem.
  // Only the last extension is kept, so ".tar" is cut away with the stem. In the row with blanks,
  // the cut leaves one blank after the x's, which goes too, so the name ends one byte short of the
  // limit. The expected "ç" texts are whole sequences only while kLimit is even.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {std::string(kLimit, 'a'), std::string(kLimit, 'a')},
      {std::string(kLimit + 1, 'a'), std::string(kLimit, 'a')},
      {std::string(300, 'a') + ".tar.gz", std::string(kLimit - 3, 'a') + ".gz"},
      {std::string(300, 'a') + ".pdf", std::string(kLimit - 4, 'a') + ".pdf"},
      // An extension too long to be one is cut with the rest.
      {"name." + std::string(300, 'e'), "name." + std::string(kLimit - 5, 'e')},
      // A cut that would split "ç" falls before it.
      {"b" + cedillas, "b" + cedillas.substr(0, kLimit - 2)},
      {cedillas + ".pdf", cedillas.substr(0, kLimit - 4) + ".pdf"},
      // Blanks that the cut leaves at the end of the stem go too.
      {std::string(kLimit - 5, 'x') + "      y.pdf", std::string(kLimit - 5, 'x') + ".pdf"},
      {"../" + std::string(300, 'z'), std::string(kLimit, 'z')},
  };
  for (const auto& [suggested, expected] : cases) {
    const std::string name = safe_download_name(suggested);
    EXPECT_EQ(name, expected) << suggested.size() << " bytes";
    EXPECT_LE(name.size(), kLimit);
  }
}

TEST(DownloadPath, NeverNamesAnExistingFile) {
  // Need not exist: the check for taken names comes from the test, so no disk is touched.
  const std::filesystem::path folder = "/home/u/Downloads";
  struct Case {
    std::string name;
    std::set<std::string> existing;
    std::string expected;
  };
  // The number goes before the last extension, hence "archive.tar (1).gz", and the first free one
  // from 1 upwards is used.
  const std::vector<Case> cases = {
      {"a.pdf", {}, "a.pdf"},
      {"a.pdf", {"a.pdf"}, "a (1).pdf"},
      {"a.pdf", {"a.pdf", "a (1).pdf", "a (2).pdf"}, "a (3).pdf"},
      {"README", {"README"}, "README (1)"},
      {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar (1).gz"},
      {"download", {"download", "download (1)"}, "download (2)"},
  };
  for (const auto& c : cases) {
    // The parent is compared as well, so a candidate outside the folder counts as free and then
    // fails the comparison below.
    auto path = unique_download_path(folder, c.name, [&](const std::filesystem::path& candidate) {
      return candidate.parent_path() == folder && c.existing.contains(candidate.filename().string());
    });
    EXPECT_EQ(path, folder / c.expected) << c.name;
  }
}

TEST(DownloadPath, AnythingOnDiskTakesTheNameADanglingLinkIncluded) {
  ScratchFolder scratch("download-path-test");
  // With an empty path the files below would be made in the current directory, so the test stops
  // here instead.
  ASSERT_FALSE(scratch.path().empty());
  const std::filesystem::path& folder = scratch.path();
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // looked at.
  std::ofstream(folder / "file.txt") << "x";
  std::filesystem::create_directory(folder / "folder");
  // The target does not exist, so a check that follows links, as std::filesystem::exists() does,
  // would call this name free. The link itself must count.
  std::filesystem::create_symlink(folder / "nowhere", folder / "dangling");
  std::filesystem::create_symlink(folder / "file.txt", folder / "link");

  const std::vector<std::pair<std::string, bool>> cases = {
      {"file.txt", true}, {"folder", true}, {"dangling", true}, {"link", true}, {"free.txt", false},
  };
  for (const auto& [name, taken] : cases) EXPECT_EQ(download_path_taken(folder / name), taken) << name;
  // Joins the real disk check with the numbering: the dangling link takes the plain name, so the
  // first number is used.
  EXPECT_EQ(unique_download_path(folder, "dangling", download_path_taken), folder / "dangling (1)");
}

}  // namespace
}  // namespace zelvo::testing
