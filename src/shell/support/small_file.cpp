#include "shell/support/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zelvo::shell {
namespace {

// Closes the descriptor on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<std::string> read_small_regular_file(const std::filesystem::path& path, std::size_t limit) {
  // O_NOFOLLOW refuses a link in the last component; O_NONBLOCK makes opening
  // a FIFO without a writer return at once; O_NOCTTY keeps a terminal device
  // from becoming the controlling terminal.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) return std::nullopt;
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > limit) return std::nullopt;

  // The file may grow between fstat and read: read at most one byte past the
  // limit, which is enough to tell that it did.
  std::string text(static_cast<std::size_t>(status.st_size) + 1, '\0');
  std::size_t used = 0;
  while (used < text.size()) {
    ssize_t count = ::read(file.get(), text.data() + used, text.size() - used);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (count == 0) break;
    used += static_cast<std::size_t>(count);
    if (used > limit) return std::nullopt;
    if (used == text.size() && used <= limit) text.resize(std::min(limit + 1, text.size() * 2));
  }
  text.resize(used);
  return text;
}

}  // namespace zelvo::shell
