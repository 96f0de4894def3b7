// Why a download failed, judged from the folder it was going into, and the
// Downloads folder made again when it is gone.

#include "shell/downloads/download_failure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace zelvo::testing {
namespace {

namespace fs = std::filesystem;
using shell::DownloadFailure;

TEST(DownloadFailure, IsJudgedFromTheFolder) {
  ScratchFolder scratch;
  fs::create_directory(scratch / "Downloads");
  std::ofstream(scratch / "a-file") << "not a folder";
  fs::create_symlink(scratch / "nowhere", scratch / "dangling");
  struct Case {
    std::string folder;
    uint64_t bytes;
    DownloadFailure expected;
  };
  const std::vector<Case> cases = {
      {"gone", 10, DownloadFailure::FolderMissing},
      {"a-file", 10, DownloadFailure::FolderMissing},
      {"dangling", 10, DownloadFailure::FolderMissing},
      {"Downloads", std::numeric_limits<uint64_t>::max(), DownloadFailure::DiskFull},
      // A folder with room that we may write into: something else went wrong.
      {"Downloads", 10, DownloadFailure::NotSaved},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shell::failure_writing_into(scratch / c.folder, c.bytes), c.expected) << c.folder << " " << c.bytes;
}

TEST(DownloadFailure, EveryFailureSaysFalhouAndWhy) {
  const std::vector<std::pair<DownloadFailure, std::string>> cases = {
      {DownloadFailure::Connection, "Falhou — a conexão foi interrompida"},
      {DownloadFailure::DiskFull, "Falhou — não há espaço livre no disco"},
      {DownloadFailure::FolderMissing, "Falhou — a pasta Downloads não existe e não pôde ser criada"},
      {DownloadFailure::NotAllowed, "Falhou — não há permissão para gravar na pasta Downloads"},
      {DownloadFailure::NotSaved, "Falhou — não foi possível gravar o arquivo"},
  };
  for (const auto& [failure, text] : cases) EXPECT_EQ(shell::failure_status(failure), text);
}

TEST(DownloadFailure, AMissingFolderIsMadeAgain) {
  ScratchFolder scratch;
  fs::create_directory(scratch / "present");
  fs::create_directory(scratch / "elsewhere");
  fs::create_symlink(scratch / "elsewhere", scratch / "linked");
  std::ofstream(scratch / "a-file") << "not a folder";
  fs::create_symlink(scratch / "nowhere", scratch / "dangling");
  struct Case {
    std::string folder;
    bool made;
  };
  const std::vector<Case> cases = {
      {"present", true},
      {"removed", true},
      {"removed/with/parents", true},
      {"linked", true},
      {"a-file", false},
      {"dangling", false},
  };
  for (const auto& [folder, made] : cases) {
    EXPECT_EQ(shell::ensure_folder(scratch / folder).ok(), made) << folder;
    EXPECT_EQ(fs::is_directory(scratch / folder), made) << folder;
  }
  // A link to a folder stays a link; nothing is made where a dangling one points.
  EXPECT_TRUE(fs::is_symlink(scratch / "linked"));
  EXPECT_FALSE(fs::exists(scratch / "nowhere"));
}

}  // namespace
}  // namespace zelvo::testing
