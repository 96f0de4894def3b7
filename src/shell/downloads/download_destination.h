#pragma once

// Where a download is saved: a plain, visible file name inside the downloads
// folder that names no existing file. The same rule for every backend; only
// the folder comes from the desktop. Pure functions over std::filesystem, so
// they are tested without a display.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace zelvo::shell {

inline constexpr std::string_view kFallbackDownloadName = "download";

// The longest name safe_download_name gives, in bytes. A file system takes
// names of up to 255 bytes; the rest is room for the " (n)" that
// unique_download_path may add and for the suffix of the file the engine
// writes while the download runs (".wkdownload" on WebKit).
inline constexpr std::size_t kMaxDownloadNameBytes = 200;

// A file name made from the name the server or page suggested: only its last
// path component, without leading dots or blanks, without control
// characters, at most kMaxDownloadNameBytes long (a longer name is cut before
// its extension, never inside a UTF-8 sequence); "download" when nothing is
// left.
std::string safe_download_name(std::string_view suggested);

// `folder / name`, or the first of "stem (1).ext", "stem (2).ext", ... that
// `exists` says is free.
std::filesystem::path unique_download_path(
    const std::filesystem::path& folder, const std::string& name,
    const std::function<bool(const std::filesystem::path&)>& exists);

// Whether `path` is taken on disk: anything at all is there, a link that
// points nowhere included, so that a download never follows a link.
bool download_path_taken(const std::filesystem::path& path);

// The destinations chosen for downloads that are still under way. A name
// counts as taken from the moment it is chosen until its download ends, so
// downloads that start together with the same suggested name each get a file
// of their own instead of racing for one. Not thread-safe: one thread (the
// backend's main thread) chooses and releases.
class DownloadReservations {
 public:
  // Chooses `folder / name`, or its first numbered variant, that neither
  // `taken_on_disk` nor an earlier reservation holds, and reserves it.
  std::filesystem::path reserve(const std::filesystem::path& folder, const std::string& name,
                                const std::function<bool(const std::filesystem::path&)>& taken_on_disk);
  // The download that held `path` has ended.
  void release(const std::filesystem::path& path) { reserved_.erase(path); }
  bool reserved(const std::filesystem::path& path) const { return reserved_.contains(path); }
  size_t size() const { return reserved_.size(); }

 private:
  std::set<std::filesystem::path> reserved_;
};

}  // namespace zelvo::shell
