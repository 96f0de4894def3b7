// Reading a small file that may have been replaced by something hostile: a
// table of what can sit at the path, and what reading it gives.

#include "shell/support/small_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace zelvo::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shell::read_small_regular_file;

constexpr std::size_t kLimit = 1024;

// The temporary stream is closed at the end of the statement, so the text is on file before
// anything reads it.
void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(SmallFile, ReadsOnlyARegularFileWithinTheLimit) {
  ScratchFolder folder;
  ASSERT_FALSE(folder.path().empty());
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    // No value means the read was refused, which is kept apart from the empty string that an empty
    // file gives.
    std::optional<std::string> expected;
  };
  const std::string at_limit(kLimit, 'a');
  const std::vector<Case> cases = {
      {"regular", [](const fs::path& p) { write_file(p, "{\"main\":{}}"); }, "{\"main\":{}}"},
      {"empty", [](const fs::path& p) { write_file(p, ""); }, ""},
      {"exactly the limit", [&](const fs::path& p) { write_file(p, at_limit); }, at_limit},
      {"one byte over", [&](const fs::path& p) { write_file(p, at_limit + "b"); }, std::nullopt},
      {"missing", [](const fs::path&) {}, std::nullopt},
      {"folder", [](const fs::path& p) { fs::create_directory(p); }, std::nullopt},
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, std::nullopt},
      {"link to a regular file",
       [&](const fs::path& p) {
         // The target is a regular file well within the limit, so the refusal can come only from
         // the link itself.
         write_file(folder / "target", "x");
         fs::create_symlink(folder / "target", p);
       },
       std::nullopt},
      {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, std::nullopt},
      {"dangling link", [&](const fs::path& p) { fs::create_symlink(folder / "nowhere", p); }, std::nullopt},
      {"sparse 2 GiB file",
       [](const fs::path& p) {
         int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
         ASSERT_GE(fd, 0);
         // ftruncate sets the size without writing data, so the file takes almost no disk space.
         // The product is 2147483648, one more than a 32-bit int holds, hence the off_t operand.
         ASSERT_EQ(::ftruncate(fd, off_t{2} * 1024 * 1024 * 1024), 0);
         ::close(fd);
       },
       std::nullopt},
  };
  int index = 0;
  for (const auto& c : cases) {
    // Each case gets a path of its own, so nothing left by an earlier one stands there; the
    // "missing" case depends on that.
    const fs::path path = folder / ("case-" + std::to_string(index++));
    c.make(path);
    // A FIFO without a writer would block a plain open for ever; the read
    // must come back at once whatever is there.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(read_small_regular_file(path, kLimit), c.expected) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << c.name;
  }
}

TEST(SmallFile, DevicesAreNotRead) {
  EXPECT_EQ(read_small_regular_file("/dev/zero", kLimit), std::nullopt);
  // Reading /dev/null would give an empty text at once, so neither the size limit nor the time
  // shows the refusal; the answer must be no value, not "".
  EXPECT_EQ(read_small_regular_file("/dev/null", kLimit), std::nullopt);
}

}  // namespace
}  // namespace zelvo::testing
