#pragma once

// Reading a small file that someone else may have tampered with: the path
// must name a regular file itself (a symbolic link is not followed), opening
// it never waits (a FIFO or a device answers at once instead of blocking),
// and no more than a fixed number of bytes is ever read, so a file that
// turned into /dev/zero, a pipe or a huge file costs nothing.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace zelvo::shell {

// The whole content of `path`, or nothing when the path is missing, is not a
// regular file (a link, a FIFO, a device, a folder), cannot be read, or holds
// more than `limit` bytes.
std::optional<std::string> read_small_regular_file(const std::filesystem::path& path, std::size_t limit);

}  // namespace zelvo::shell
