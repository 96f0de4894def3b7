#include "shell/gtk/downloads/runnable_download.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "shell/gtk/glib/handle.h"

namespace zelvo::shell::gtk {
namespace {

struct FileStart {
  std::string bytes;
  bool executable_bit = false;
};

FileStart read_start(const std::filesystem::path& file) {
  FileStart start;
  // O_NONBLOCK: whatever is at the path now, reading it must not hang.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return start;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    start.executable_bit = (status.st_mode & 0111) != 0;
    start.bytes.resize(kRunnableSniffBytes);
    size_t filled = 0;
    while (filled < start.bytes.size()) {
      const ssize_t count = ::read(fd, start.bytes.data() + filled, start.bytes.size() - filled);
      if (count <= 0) break;
      filled += static_cast<size_t>(count);
    }
    start.bytes.resize(filled);
  }
  ::close(fd);
  return start;
}

}  // namespace

bool gio_says_executable(const char* content_type) {
  if (!g_content_type_can_be_executable(content_type)) return false;
  return g_content_type_is_a(content_type, "application/x-executable") ||
         !g_content_type_is_a(content_type, "text/plain");
}

std::optional<RunnableKind> runnable_download(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  const FileStart start = read_start(file);
  DownloadedFile facts{.name = name, .leading_bytes = start.bytes, .executable_bit = start.executable_bit};

  GCharPtr type(g_content_type_guess(name.c_str(), reinterpret_cast<const guchar*>(start.bytes.data()),
                                     start.bytes.size(), nullptr));
  if (type.get()) {
    // The type itself when it is listed (a Perl script is a script, although
    // GIO also counts it as a kind of executable), else a listed type it is a
    // subtype of.
    for (const auto same : {true, false}) {
      for (const auto& runnable : runnable_content_types()) {
        const std::string listed(runnable.type);
        if (same ? g_content_type_equals(type.get(), listed.c_str()) : g_content_type_is_a(type.get(), listed.c_str())) {
          facts.type_kind = runnable.kind;
          break;
        }
      }
      if (facts.type_kind) break;
    }
    facts.system_says_executable = gio_says_executable(type.get());
  }
  return runnable_kind(facts);
}

}  // namespace zelvo::shell::gtk
