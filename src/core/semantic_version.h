#pragma once

// Semantic versions: MAJOR.MINOR.PATCH with an optional pre-release part
// after "-" and optional build metadata after "+".

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zelvo {

struct SemanticVersion {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::string pre_release;     // empty when absent
  std::string build_metadata;  // empty when absent

  bool operator==(const SemanticVersion&) const = default;
};

Result<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace zelvo
