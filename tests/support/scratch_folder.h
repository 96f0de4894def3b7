#pragma once

// A fresh folder for one test (under /tmp unless told otherwise), removed
// with everything in it when the object goes. Its path is empty when the
// folder could not be made (a base that does not exist, for one).

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace zelvo::testing {

class ScratchFolder {
 public:
  explicit ScratchFolder(const char* prefix = "zelvo-test", const char* base = "/tmp") {
    std::string pattern = std::string(base) + "/" + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace zelvo::testing
