#include "shell/downloads/download_destination.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

namespace zelvo::shell {
namespace {

// An extension longer than this is no real one and is cut with the rest.
constexpr std::size_t kKeptExtensionBytes = 32;

bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// The largest length of at most `limit` bytes that does not end inside a
// UTF-8 sequence of `text`. Bytes that are no UTF-8 are cut anywhere.
std::size_t utf8_cut(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t end = limit;
  // A sequence is at most 4 bytes: look back over at most 3 continuations.
  for (int i = 0; i < 3 && end > 0 && is_utf8_continuation(text[end]); ++i) --end;
  return is_utf8_continuation(text[end]) ? limit : end;
}

}  // namespace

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
  name.erase(name.find_last_not_of(" \t") + 1);
  if (name.size() <= kMaxDownloadNameBytes) return name;

  // Too long for a file system: cut the stem and keep a short extension, so
  // the file still opens with the right application.
  std::string extension;
  if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0 && name.size() - dot <= kKeptExtensionBytes)
    extension = name.substr(dot);
  std::string stem = name.substr(0, name.size() - extension.size());
  stem.resize(utf8_cut(stem, kMaxDownloadNameBytes - extension.size()));
  // The stem starts with a visible character, so it stays non-empty.
  stem.erase(stem.find_last_not_of(" \t") + 1);
  return stem + extension;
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
