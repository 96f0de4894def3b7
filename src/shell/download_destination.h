#pragma once

// Where a download is saved: a plain, visible file name inside the downloads
// folder that names no existing file. The same rule for every backend; only
// the folder comes from the desktop. Pure functions over std::filesystem, so
// they are tested without a display.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zelvo::shell {

inline constexpr std::string_view kFallbackDownloadName = "download";

// A file name made from the name the server or page suggested: only its last
// path component, without leading dots or blanks, without control
// characters; "download" when nothing is left.
std::string safe_download_name(std::string_view suggested);

// `folder / name`, or the first of "stem (1).ext", "stem (2).ext", ... that
// `exists` says is free.
std::filesystem::path unique_download_path(
    const std::filesystem::path& folder, const std::string& name,
    const std::function<bool(const std::filesystem::path&)>& exists);

// Whether `path` is taken on disk: anything at all is there, a link that
// points nowhere included, so that a download never follows a link.
bool download_path_taken(const std::filesystem::path& path);

}  // namespace zelvo::shell
