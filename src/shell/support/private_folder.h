#pragma once

// The application's own folders (web data, cache, configuration, download
// staging) hold what other users of the machine must not read: cookies, local
// storage, half-finished downloads. They are created readable by their owner
// only, and a folder that already exists with wider permissions is tightened.

#include <filesystem>

#include "base/result.h"

namespace zelvo::shell {

// Creates `folder` with mode 0700 (its missing parents with the usual mode)
// or, when it exists, makes sure it is a folder of the current user and sets
// its mode to 0700. Fails, changing nothing, when the path is something other
// than a folder or belongs to another user.
Status make_private_folder(const std::filesystem::path& folder);

}  // namespace zelvo::shell
