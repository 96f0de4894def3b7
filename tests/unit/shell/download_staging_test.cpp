// Staging downloads and moving them into Downloads: the protocol's decisions
// as a table, and the file operations on a real file system, with the links
// and names a hostile local program could plant.

#include "shell/downloads/download_staging.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shell/downloads/download_destination.h"
#include "scratch_folder.h"

namespace zelvo::testing {
namespace {

namespace fs = std::filesystem;
using shell::PlaceMethod;
using shell::PlaceStep;

// Opening follows links, so reading a planted link shows its target's text. A file that cannot be
// opened reads as empty text.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream closes at the end of the statement, so the text is in the file when this
// returns. An existing file is truncated.
void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(DownloadPlacing, EachFailureLeadsToOneStep) {
  struct Case {
    PlaceMethod method;
    int error;
    PlaceStep step;
  };
  // The methods are tried from rename to link to copy. An error saying that the rename is not
  // supported leads to a link, while EXDEV goes straight to the copy, because a hard link cannot
  // cross file systems either. Copy is the last method, so even EXDEV ends in Fail there. A taken
  // name is kept apart from a failure, since another name can still work.
  const std::vector<Case> cases = {
      {PlaceMethod::Rename, EEXIST, PlaceStep::NameTaken},
      {PlaceMethod::Rename, ENOTEMPTY, PlaceStep::NameTaken},
      {PlaceMethod::Rename, EXDEV, PlaceStep::TryCopy},
      {PlaceMethod::Rename, EINVAL, PlaceStep::TryLink},
      {PlaceMethod::Rename, ENOSYS, PlaceStep::TryLink},
      {PlaceMethod::Rename, EOPNOTSUPP, PlaceStep::TryLink},
      {PlaceMethod::Rename, EACCES, PlaceStep::Fail},
      {PlaceMethod::Rename, ENOSPC, PlaceStep::Fail},
      {PlaceMethod::Rename, ENOENT, PlaceStep::Fail},
      {PlaceMethod::Link, EEXIST, PlaceStep::NameTaken},
      {PlaceMethod::Link, EXDEV, PlaceStep::TryCopy},
      {PlaceMethod::Link, EPERM, PlaceStep::TryCopy},
      {PlaceMethod::Link, EMLINK, PlaceStep::TryCopy},
      {PlaceMethod::Link, EOPNOTSUPP, PlaceStep::TryCopy},
      {PlaceMethod::Link, EACCES, PlaceStep::Fail},
      {PlaceMethod::Link, EROFS, PlaceStep::Fail},
      {PlaceMethod::Copy, EEXIST, PlaceStep::NameTaken},
      {PlaceMethod::Copy, ELOOP, PlaceStep::Fail},
      {PlaceMethod::Copy, ENOSPC, PlaceStep::Fail},
      {PlaceMethod::Copy, EXDEV, PlaceStep::Fail},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shell::after_place_failure(c.method, c.error), c.step)
        << "method " << static_cast<int>(c.method) << ", errno " << c.error;
}

// Gives each test its own staging and destination folders, and a file that must survive whatever
// the test does. Tests plant links to that file and then read it back: a changed text means that
// something was written through a link.
class DownloadFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so no test works without its scratch
    // folder.
    ASSERT_FALSE(scratch_.path().empty());
    staging_ = scratch_ / "staging";
    downloads_ = scratch_ / "Downloads";
    fs::create_directories(staging_);
    fs::create_directories(downloads_);
    victim_ = scratch_ / ".bashrc";
    write_text(victim_, "the user's own file\n");
  }

  // The counter gives each staged file its own name, so one test can stage several without
  // overwriting an earlier one.
  fs::path staged(const std::string& text) {
    const fs::path path = staging_ / ("staged-" + std::to_string(count_++));
    write_text(path, text);
    return path;
  }

  ScratchFolder scratch_;
  fs::path staging_;
  fs::path downloads_;
  fs::path victim_;
  int count_ = 0;
};

TEST_F(DownloadFilesTest, PlacingNeverReplacesOrFollowsWhatIsThere) {
  struct Case {
    const char* name;
    // What a hostile program left at the destination, if anything.
    std::function<void(const fs::path&)> plant;
    bool placed;
  };
  // The order matters: the position becomes the number in the destination's name, and the checks
  // after the loop read report-1 and report-2 by it.
  const std::vector<Case> cases = {
      {"free name", [](const fs::path&) {}, true},
      {"a file", [](const fs::path& p) { write_text(p, "older download"); }, false},
      {"a link to the user's file", [&](const fs::path& p) { fs::create_symlink(victim_, p); }, false},
      {"a dangling link", [&](const fs::path& p) { fs::create_symlink(scratch_ / "nowhere", p); }, false},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, false},
  };
  int index = 0;
  for (const auto& c : cases) {
    const fs::path destination = downloads_ / ("report-" + std::to_string(index++) + ".pdf");
    c.plant(destination);
    const fs::path file = staged("downloaded body");
    auto placed = shell::place_without_replacing(file, destination);
    // A taken name is not an error: the call succeeds and its value says whether the file was
    // placed.
    ASSERT_TRUE(placed.ok()) << c.name << ": " << placed.error().message;
    EXPECT_EQ(placed.value(), c.placed) << c.name;
    // The staged file is gone only if it was placed; otherwise it must remain, so that the caller
    // can try another name. symlink_status looks at the entry itself and does not follow a link.
    EXPECT_EQ(fs::exists(fs::symlink_status(file)), !c.placed) << c.name;
    if (c.placed) {
      EXPECT_EQ(read_text(destination), "downloaded body") << c.name;
    }
    EXPECT_EQ(read_text(victim_), "the user's own file\n") << c.name;
    // Creating a file through the dangling link would have made its target appear here.
    EXPECT_FALSE(fs::exists(fs::symlink_status(scratch_ / "nowhere"))) << c.name;
  }
  // What was planted is still there: the older file with its text, and the link as a link.
  EXPECT_EQ(read_text(downloads_ / "report-1.pdf"), "older download");
  EXPECT_TRUE(fs::is_symlink(downloads_ / "report-2.pdf"));
}

TEST_F(DownloadFilesTest, MovingTakesTheNextFreeNameAndSkipsReservedOnes) {
  struct Case {
    const char* name;
    std::set<std::string> on_disk;
    std::set<std::string> reserved;
    std::string expected;
  };
  // In the third case "a.pdf" and "a (1).pdf" exist and "a (2).pdf" is held by another download,
  // so the move ends at "a (3).pdf". In the last, the preferred name is reserved but used all the
  // same: the reservation belongs to the download being moved.
  const std::vector<Case> cases = {
      {"preferred is free", {}, {}, "a.pdf"},
      {"preferred is taken", {"a.pdf"}, {}, "a (1).pdf"},
      {"taken and reserved", {"a.pdf", "a (1).pdf"}, {"a (2).pdf"}, "a (3).pdf"},
      {"the preferred name is the download's own reservation", {}, {"a.pdf"}, "a.pdf"},
  };
  int index = 0;
  for (const auto& c : cases) {
    const fs::path folder = downloads_ / ("case-" + std::to_string(index++));
    fs::create_directory(folder);
    // The taken names are links to the user's file rather than plain files, so a move that wrote
    // through one would show in the last check.
    for (const auto& name : c.on_disk) fs::create_symlink(victim_, folder / name);
    // The staged text is the case's name, which lets the check below tell that this very download
    // arrived under the expected name.
    auto moved = shell::move_into_downloads(staged(c.name), folder / "a.pdf", "a.pdf", [&](const fs::path& p) {
      return p.parent_path() == folder && c.reserved.contains(p.filename().string());
    });
    ASSERT_TRUE(moved.ok()) << c.name << ": " << moved.error().message;
    EXPECT_EQ(moved.value(), folder / c.expected) << c.name;
    EXPECT_EQ(read_text(folder / c.expected), c.name) << c.name;
  }
  EXPECT_EQ(read_text(victim_), "the user's own file\n");
}

TEST_F(DownloadFilesTest, CopiesAcrossFileSystemsIntoAFreshFile) {
  // /dev/shm is a tmpfs of its own on most systems: moving from there into
  // /tmp's folder cannot be a rename or a link.
  ScratchFolder other_device_root("zelvo-staging-test", "/dev/shm");
  if (other_device_root.path().empty()) GTEST_SKIP() << "/dev/shm is not available";
  struct stat a {}, b {};
  ASSERT_EQ(::stat(other_device_root.path().c_str(), &a), 0);
  ASSERT_EQ(::stat(downloads_.c_str(), &b), 0);
  // Only different device numbers force a copy; on a single file system the move could succeed by
  // a rename and the test would prove nothing about copying.
  if (a.st_dev == b.st_dev) GTEST_SKIP() << "/dev/shm and /tmp are one file system here";

  const fs::path file = other_device_root / "big.bin";
  // The 17 extra bytes keep the size from being a multiple of a usual block size, so a copy made
  // in blocks has to handle a short last one.
  std::string body(3 * 1024 * 1024 + 17, 'z');
  write_text(file, body);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  // The preferred name is taken by a link, so the copy must also leave the link alone and go on to
  // "big (1).bin".
  fs::create_symlink(victim_, downloads_ / "big.bin");

  // Without a predicate no name counts as reserved.
  auto moved = shell::move_into_downloads(file, downloads_ / "big.bin", "big.bin", nullptr);
  ASSERT_TRUE(moved.ok()) << moved.error().message;
  EXPECT_EQ(moved.value(), downloads_ / "big (1).bin");
  EXPECT_EQ(read_text(downloads_ / "big (1).bin"), body);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(read_text(victim_), "the user's own file\n");
  struct stat copied {};
  ASSERT_EQ(::stat((downloads_ / "big (1).bin").c_str(), &copied), 0);
  // Keeps only the permission bits outside 0640. A copy with 0600 or 0640 leaves zero and passes;
  // one with 0644 leaves 0004 and fails.
  EXPECT_EQ(copied.st_mode & 0777 & ~0640u, 0u) << "the copy is no more open than the downloaded file";
}

TEST_F(DownloadFilesTest, StagingFoldersArePrivateAndGoAwayWithoutFollowingLinks) {
  const fs::path root = scratch_ / "cache" / "br.example" / "downloads";
  auto created = shell::create_staging_folder(root);
  ASSERT_TRUE(created.ok()) << created.error().message;
  const fs::path folder = created.value();
  EXPECT_EQ(folder.parent_path(), root);
  // rfind from position 0 tests for a prefix. The process id at the start of the name is what the
  // clean-up of abandoned folders goes by.
  EXPECT_EQ(folder.filename().string().rfind(std::to_string(::getpid()) + "-", 0), 0u);
  EXPECT_EQ(fs::status(root).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);

  // Whatever is inside goes, but a link's target stays.
  write_text(folder / "report.pdf.wkdownload", "partial");
  // The link leads to the scratch folder, which holds both the user's file and the staging folder
  // itself, so a removal that followed it would delete the file checked below.
  fs::create_directory_symlink(scratch_.path(), folder / "link-to-elsewhere");
  shell::remove_staging_folder(folder);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(read_text(victim_), "the user's own file\n");
}

TEST_F(DownloadFilesTest, OnlyFoldersOfEndedProcessesAreAbandoned) {
  const fs::path root = scratch_ / "downloads";
  fs::create_directories(root);
  // A process id that certainly ended: a child that has been reaped.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // _exit skips the exit handlers and stream buffers copied from the parent, so the child does not
  // print test output a second time.
  if (child == 0) ::_exit(0);
  // Until it is reaped, an ended child still holds its process id and could pass for a running
  // process.
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);

  const std::vector<std::pair<std::string, bool>> cases = {
      {std::to_string(child) + "-abcdef", false},         // ended: removed
      {std::to_string(::getpid()) + "-abcdef", true},     // this process: kept
      {std::to_string(::getppid()) + "-abcdef", true},    // a running process: kept
      {"not-a-staging-folder", true},                     // not ours to judge: kept
  };
  for (const auto& [name, kept] : cases) {
    fs::create_directory(root / name);
    write_text(root / name / "x.wkdownload", "partial");
  }
  shell::remove_abandoned_staging_folders(root);
  for (const auto& [name, kept] : cases) EXPECT_EQ(fs::exists(root / name), kept) << name;
}

TEST(DownloadReservations, SameNameDownloadsGetOneNameEach) {
  const fs::path folder = "/home/u/Downloads";
  shell::DownloadReservations reservations;
  // Only "r.pdf" exists as far as the reservations can tell. Reserving creates no file, so the
  // names already handed out must be remembered to keep the next ones apart.
  auto on_disk = [&](const fs::path& p) { return p == folder / "r.pdf"; };
  std::set<fs::path> chosen;
  for (int i = 0; i < 30; ++i) chosen.insert(reservations.reserve(folder, "r.pdf", on_disk));
  // The set merges equal paths, so 30 entries mean that no name was given twice.
  EXPECT_EQ(chosen.size(), 30u);
  EXPECT_FALSE(chosen.contains(folder / "r.pdf"));
  EXPECT_TRUE(chosen.contains(folder / "r (1).pdf"));
  EXPECT_TRUE(chosen.contains(folder / "r (30).pdf"));

  // A released name is free again; the others stay held.
  reservations.release(folder / "r (7).pdf");
  EXPECT_FALSE(reservations.reserved(folder / "r (7).pdf"));
  // The search starts from the lowest number again and finds the gap at 7. With 1 to 30 held once
  // more, the next name is 31.
  EXPECT_EQ(reservations.reserve(folder, "r.pdf", on_disk), folder / "r (7).pdf");
  EXPECT_EQ(reservations.reserve(folder, "r.pdf", on_disk), folder / "r (31).pdf");
  // 30 reserved, one released, two more reserved.
  EXPECT_EQ(reservations.size(), 31u);
}

}  // namespace
}  // namespace zelvo::testing
