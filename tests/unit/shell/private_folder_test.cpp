// The application's folders end up readable by their owner only, whether new
// or already there with wider permissions.

#include "shell/support/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "scratch_folder.h"

namespace zelvo::testing {
namespace {

namespace fs = std::filesystem;

// The mask keeps the permission, setuid, setgid and sticky bits and drops the file type. A failed
// stat gives 0, which equals none of the modes expected below.
unsigned mode_of(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

TEST(PrivateFolder, NewAndExistingFoldersBecomeOwnerOnly) {
  ScratchFolder folder;
  ASSERT_FALSE(folder.path().empty());
  struct Case {
    const char* name;
    unsigned existing_mode;  // 0: the folder does not exist yet
  };
  // The 0500 case has to gain the write bit, so taking bits away from the existing mode is not
  // enough.
  const Case cases[] = {{"new", 0}, {"world readable", 0755}, {"group writable", 0775}, {"already private", 0700},
                        {"too tight", 0500}};
  int index = 0;
  for (const auto& c : cases) {
    const fs::path path = folder / ("nested-" + std::to_string(index++)) / "br.example.app";
    if (c.existing_mode != 0) {
      fs::create_directories(path);
      // The mode is set apart from the creation because the umask would narrow it: under 022, 0775
      // would come out as 0755.
      ASSERT_EQ(::chmod(path.c_str(), c.existing_mode), 0);
    }
    ASSERT_TRUE(shell::make_private_folder(path).ok()) << c.name;
    EXPECT_EQ(mode_of(path), 0700u) << c.name;
  }
}

TEST(PrivateFolder, RefusesWhatIsNotAFolder) {
  ScratchFolder folder;
  ASSERT_FALSE(folder.path().empty());
  std::ofstream(folder / "file") << "x";
  ASSERT_EQ(::chmod((folder / "file").c_str(), 0644), 0);
  EXPECT_FALSE(shell::make_private_folder(folder / "file").ok());
  // A refusal must also leave the file's mode as it was.
  EXPECT_EQ(mode_of(folder / "file"), 0644u);
}

}  // namespace
}  // namespace zelvo::testing
