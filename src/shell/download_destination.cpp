#include "shell/download_destination.h"

#include <string>
#include <system_error>

namespace zelvo::shell {

std::string safe_download_name(std::string_view suggested) {
  // Both separators count: a name made on another system may use either.
  if (auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos)
    suggested.remove_prefix(slash + 1);

  std::string name;
  name.reserve(suggested.size());
  for (char c : suggested) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) continue;
    name.push_back(c);
  }
  // A leading dot would hide the file; leading and trailing blanks are easy to
  // miss in a file manager.
  auto first = name.find_first_not_of(". \t");
  if (first == std::string::npos) return std::string(kFallbackDownloadName);
  name.erase(0, first);
  auto last = name.find_last_not_of(" \t");
  name.erase(last + 1);
  return name;
}

std::filesystem::path unique_download_path(
    const std::filesystem::path& folder, const std::string& name,
    const std::function<bool(const std::filesystem::path&)>& exists) {
  auto candidate = folder / name;
  if (!exists(candidate)) return candidate;

  // "report.pdf" becomes "report (1).pdf"; a name without an extension just
  // gets the number.
  std::string stem = name;
  std::string extension;
  if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
    stem = name.substr(0, dot);
    extension = name.substr(dot);
  }
  for (unsigned n = 1;; ++n) {
    candidate = folder / (stem + " (" + std::to_string(n) + ")" + extension);
    if (!exists(candidate)) return candidate;
  }
}

bool download_path_taken(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::filesystem::path DownloadReservations::reserve(
    const std::filesystem::path& folder, const std::string& name,
    const std::function<bool(const std::filesystem::path&)>& taken_on_disk) {
  auto path = unique_download_path(folder, name, [&](const std::filesystem::path& candidate) {
    return reserved_.contains(candidate) || (taken_on_disk && taken_on_disk(candidate));
  });
  reserved_.insert(path);
  return path;
}

}  // namespace zelvo::shell
