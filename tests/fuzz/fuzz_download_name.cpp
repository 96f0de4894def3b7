// libFuzzer target for the cleaning of a download's suggested name. For any
// bytes the cleaned name is one plain, visible file name: not empty, never
// "." or "..", no separator or control byte, no leading dot or blank, no
// trailing blank, at most kMaxDownloadNameBytes long, valid UTF-8 whenever the
// suggestion was, and cleaning it again changes nothing. The numbered names
// chosen for downloads of the same name stay distinct and inside the folder,
// and even with the engine's ".wkdownload" suffix fit a file system's 255-byte
// names.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "shell/downloads/download_destination.h"
#include "url/utf8.h"

using namespace zelvo::shell;

namespace {

[[noreturn]] void fail(const char* what, std::string_view suggested, const std::string& name) {
  std::fprintf(stderr, "%s: suggested %zu bytes, cleaned to \"%s\" (%zu bytes)\n", what, suggested.size(),
               name.c_str(), name.size());
  std::abort();
}

void check_name(std::string_view suggested, const std::string& name) {
  if (name.empty()) fail("empty name", suggested, name);
  if (name == "." || name == "..") fail("dot name", suggested, name);
  if (name.size() > kMaxDownloadNameBytes) fail("name over the limit", suggested, name);
  if (name.front() == '.' || name.front() == ' ' || name.front() == '\t') fail("hidden or blank start", suggested, name);
  if (name.back() == ' ' || name.back() == '\t') fail("blank end", suggested, name);
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\') fail("separator in name", suggested, name);
    if (byte < 0x20 || byte == 0x7f) fail("control byte in name", suggested, name);
  }
  if (zelvo::url::is_valid_utf8(suggested) && !zelvo::url::is_valid_utf8(name))
    fail("UTF-8 broken by cleaning", suggested, name);
  if (safe_download_name(name) != name) fail("cleaning twice changes the name", suggested, name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view suggested(reinterpret_cast<const char*>(data), size);
  const std::string name = safe_download_name(suggested);
  check_name(suggested, name);

  // Three downloads of the same name, the first two numbers taken on disk.
  const std::filesystem::path folder = "/downloads";
  const std::set<std::filesystem::path> on_disk = {folder / name, folder / "x (1)"};
  DownloadReservations reservations;
  std::set<std::filesystem::path> chosen;
  for (int i = 0; i < 3; ++i) {
    auto path = reservations.reserve(folder, name, [&](const std::filesystem::path& p) { return on_disk.contains(p); });
    const std::string file_name = path.filename().string();
    if (path.parent_path() != folder || (file_name + ".wkdownload").size() > 255 || file_name == "." ||
        file_name == "..")
      fail("numbered path leaves the folder or the name limit", suggested, path.string());
    if (on_disk.contains(path) || !chosen.insert(path).second) fail("path chosen twice", suggested, path.string());
  }
  return 0;
}
