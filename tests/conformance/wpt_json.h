#pragma once

// Reading a web-platform-tests JSON data file. The files are arrays whose
// string items are comments; the suites only look at the objects.

#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

namespace zelvo::conformance {

// The parsed file, or nothing when it is missing or not JSON.
std::optional<nlohmann::json> read_wpt_json(const std::filesystem::path& file);

}  // namespace zelvo::conformance
