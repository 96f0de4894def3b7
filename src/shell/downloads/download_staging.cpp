#include "shell/downloads/download_staging.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <system_error>

#include "shell/downloads/download_destination.h"
#include "shell/support/private_folder.h"

namespace zelvo::shell {
namespace {

// Enough to go past every "name (n).ext" that a busy Downloads folder holds;
// a folder where this many names are all taken is not worth fighting over.
constexpr int kMaxPlaceAttempts = 10'000;

Error errno_error(std::string_view what, const std::filesystem::path& path, int error) {
  return make_error(std::string(what) + " " + path.string() + ": " + std::strerror(error));
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and tells whether closing reported a write error.
  bool close() {
    int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_;
};

// The outcome of one method: placed, or the errno value it failed with.
struct Attempt {
  bool placed = false;
  int error = 0;
};

Attempt failed_with(int error) { return Attempt{false, error}; }

Attempt rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Attempt{true, 0};
  return failed_with(errno);
#else
  (void)from;
  (void)to;
  return failed_with(ENOSYS);
#endif
}

Attempt link_then_unlink(const std::filesystem::path& from, const std::filesystem::path& to) {
  // link() makes the new name for the file itself and fails when the new
  // name exists in any form; it never follows a link at the new name.
  if (::link(from.c_str(), to.c_str()) != 0) return failed_with(errno);
  // The staged name is in a private folder that goes away afterwards anyway.
  ::unlink(from.c_str());
  return Attempt{true, 0};
}

bool copy_contents(int in, int out) {
  bool plain_copy = false;
  char buffer[64 * 1024];
  for (;;) {
    ssize_t count = 0;
    if (!plain_copy) {
      count = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
      if (count < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        plain_copy = true;
        continue;
      }
    } else {
      count = ::read(in, buffer, sizeof buffer);
      if (count > 0) {
        ssize_t written = 0;
        while (written < count) {
          ssize_t step = ::write(out, buffer + written, static_cast<size_t>(count - written));
          if (step < 0) {
            if (errno == EINTR) continue;
            return false;
          }
          written += step;
        }
      }
    }
    if (count == 0) return true;
    if (count < 0 && errno != EINTR) return false;
  }
}

Attempt copy_then_unlink(const std::filesystem::path& from, const std::filesystem::path& to) {
  FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (in.get() < 0) return failed_with(errno);
  struct stat status {};
  if (::fstat(in.get(), &status) != 0) return failed_with(errno);
  // O_EXCL with O_CREAT fails on any existing name, a dangling link included.
  FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, status.st_mode & 0777));
  if (out.get() < 0) return failed_with(errno);
  bool copied = copy_contents(in.get(), out.get());
  int error = errno;
  if (!out.close() && copied) {
    copied = false;
    error = errno;
  }
  if (!copied) {
    // The half-written file is the one this call created.
    ::unlink(to.c_str());
    return failed_with(error != 0 ? error : EIO);
  }
  ::unlink(from.c_str());
  return Attempt{true, 0};
}

Attempt try_method(PlaceMethod method, const std::filesystem::path& from, const std::filesystem::path& to) {
  switch (method) {
    case PlaceMethod::Rename:
      return rename_without_replacing(from, to);
    case PlaceMethod::Link:
      return link_then_unlink(from, to);
    case PlaceMethod::Copy:
      return copy_then_unlink(from, to);
  }
  return failed_with(EINVAL);
}

// The process id that a staging folder's name starts with, or 0.
pid_t owner_of(const std::string& name) {
  pid_t pid = 0;
  size_t i = 0;
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    if (pid > 100'000'000) return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  if (i == 0 || i >= name.size() || name[i] != '-') return 0;
  return pid;
}

}  // namespace

PlaceStep after_place_failure(PlaceMethod method, int error) {
  // ENOTSUP and EOPNOTSUPP are one value on Linux and two elsewhere.
  const bool unsupported = error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
  switch (method) {
    case PlaceMethod::Rename:
      if (error == EEXIST || error == ENOTEMPTY) return PlaceStep::NameTaken;
      if (error == EXDEV) return PlaceStep::TryCopy;
      // A file system that does not know RENAME_NOREPLACE answers EINVAL.
      if (error == EINVAL || unsupported) return PlaceStep::TryLink;
      return PlaceStep::Fail;
    case PlaceMethod::Link:
      if (error == EEXIST) return PlaceStep::NameTaken;
      // No hard links here (FAT, some network file systems) or between these
      // two folders.
      if (error == EXDEV || error == EPERM || error == EMLINK || unsupported) return PlaceStep::TryCopy;
      return PlaceStep::Fail;
    case PlaceMethod::Copy:
      if (error == EEXIST) return PlaceStep::NameTaken;
      return PlaceStep::Fail;
  }
  return PlaceStep::Fail;
}

Result<bool> place_without_replacing(const std::filesystem::path& staged, const std::filesystem::path& destination) {
  PlaceMethod method = PlaceMethod::Rename;
  for (;;) {
    Attempt attempt = try_method(method, staged, destination);
    if (attempt.placed) return true;
    switch (after_place_failure(method, attempt.error)) {
      case PlaceStep::NameTaken:
        return false;
      case PlaceStep::TryLink:
        if (method != PlaceMethod::Rename) return errno_error("cannot move a download to", destination, attempt.error);
        method = PlaceMethod::Link;
        continue;
      case PlaceStep::TryCopy:
        if (method == PlaceMethod::Copy) return errno_error("cannot move a download to", destination, attempt.error);
        method = PlaceMethod::Copy;
        continue;
      case PlaceStep::Fail:
        return errno_error("cannot move a download to", destination, attempt.error);
    }
  }
}

Result<std::filesystem::path> move_into_downloads(const std::filesystem::path& staged,
                                                  const std::filesystem::path& preferred, const std::string& name,
                                                  const PathTaken& reserved) {
  const std::filesystem::path folder = preferred.parent_path();
  std::set<std::filesystem::path> tried;
  auto unavailable = [&](const std::filesystem::path& candidate) {
    return tried.contains(candidate) || download_path_taken(candidate) || (reserved && reserved(candidate));
  };
  std::filesystem::path candidate = preferred;
  for (int attempt = 0; attempt < kMaxPlaceAttempts; ++attempt) {
    auto placed = place_without_replacing(staged, candidate);
    if (!placed) return placed.error();
    if (placed.value()) return candidate;
    tried.insert(candidate);
    candidate = unique_download_path(folder, name, unavailable);
  }
  return make_error("no free name for " + name + " in " + folder.string());
}

Result<std::filesystem::path> create_staging_folder(const std::filesystem::path& root) {
  if (auto made = make_private_folder(root); !made) return made.error();
  std::string pattern = (root / (std::to_string(::getpid()) + "-XXXXXX")).string();
  // mkdtemp creates the folder with mode 0700 under a name nobody else has.
  if (::mkdtemp(pattern.data()) == nullptr) return errno_error("cannot create a staging folder in", root, errno);
  return std::filesystem::path(pattern);
}

void remove_staging_folder(const std::filesystem::path& folder) {
  // remove_all removes links themselves, never what they point to.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

void remove_abandoned_staging_folders(const std::filesystem::path& root) {
  std::error_code error;
  std::filesystem::directory_iterator entry(root, error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    const pid_t owner = owner_of(entry->path().filename().string());
    if (owner <= 0 || owner == ::getpid()) continue;
    // EPERM means a process of another user has that id: it runs.
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
    remove_staging_folder(entry->path());
  }
}

}  // namespace zelvo::shell
