#include "shell/support/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace zelvo::shell {
namespace {

Error failure(std::string_view what, const std::filesystem::path& folder, int error) {
  return make_error(std::string(what) + " " + folder.string() + ": " + std::strerror(error));
}

}  // namespace

Status make_private_folder(const std::filesystem::path& folder) {
  if (folder.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (error) return make_error("cannot create " + folder.parent_path().string() + ": " + error.message());
  }
  // mkdir applies the umask, which can only take permissions away from 0700.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return failure("cannot create", folder, errno);

  // The existing folder is checked and changed through one descriptor, so
  // that what is checked is what is changed. A link to a folder elsewhere is
  // the user's own arrangement and is followed.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failure("cannot open", folder, errno);
  struct stat status {};
  Status result;
  if (::fstat(fd, &status) != 0) {
    result = failure("cannot inspect", folder, errno);
  } else if (status.st_uid != ::geteuid()) {
    result = make_error(folder.string() + " belongs to another user");
  } else if ((status.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
    result = failure("cannot restrict", folder, errno);
  }
  ::close(fd);
  return result;
}

}  // namespace zelvo::shell
