#pragma once

// Where a download is written while it runs, and how the finished file gets
// into the Downloads folder.
//
// The engine writes a download next to its destination under names of its
// own (a ".wkdownload" file, sometimes a "~" backup), and it follows links
// there. A Downloads folder is writable by other programs of the user, who
// could plant a link under one of those names and make the engine write
// through it. So every download is written into a staging folder of its own,
// inside a private folder (mode 0700) of the application, and only the
// finished file is moved into Downloads, by an operation that never replaces
// or follows anything already there: a rename that refuses an existing name,
// else a hard link, else a copy into a file created exclusively. A download
// that fails, is cancelled or is cut off by the application's exit leaves
// nothing in Downloads, and its staging folder is removed.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "base/result.h"

namespace zelvo::shell {

// The ways of putting a file at a new name without replacing anything there,
// tried in this order.
enum class PlaceMethod : uint8_t {
  Rename,  // rename that refuses an existing target (Linux renameat2 with RENAME_NOREPLACE)
  Link,    // a hard link at the new name, then the old name removed
  Copy,    // a new file created exclusively at the new name, then the old one removed
};

// What follows a method's failure.
enum class PlaceStep : uint8_t {
  NameTaken,  // something is at the new name: try another name
  TryLink,    // the file system cannot do this method: try a hard link
  TryCopy,    // the two names are on different file systems, or links are not supported
  Fail,       // anything else: the file cannot be placed
};

// The step after `method` failed with the errno value `error`.
PlaceStep after_place_failure(PlaceMethod method, int error);

// Puts the file `staged` at `destination` unless anything at all is there
// (a link that points nowhere included); the staged name is gone afterwards.
// Answers true when placed, false when the name is taken, an error when the
// file cannot be placed at all (then nothing is left at `destination`).
Result<bool> place_without_replacing(const std::filesystem::path& staged, const std::filesystem::path& destination);

using PathTaken = std::function<bool(const std::filesystem::path& path)>;

// Moves `staged` into the folder of `preferred`: at `preferred` when that
// name is free, else under the first free numbered variant of `name` (see
// unique_download_path), skipping names that `reserved` holds for other
// downloads. A name that turns out to be taken at the last moment is skipped
// too. Answers where the file went.
Result<std::filesystem::path> move_into_downloads(const std::filesystem::path& staged,
                                                  const std::filesystem::path& preferred, const std::string& name,
                                                  const PathTaken& reserved);

// Creates a fresh staging folder for one download inside `root`, which is
// made private first (see make_private_folder). Its name starts with the
// process id, so that a later run can tell the folders of a process that no
// longer runs.
Result<std::filesystem::path> create_staging_folder(const std::filesystem::path& root);

// Removes a staging folder and whatever the engine left in it, never
// following a link out of it.
void remove_staging_folder(const std::filesystem::path& folder);

// Removes the staging folders in `root` whose process no longer runs: what a
// crash or a kill left behind.
void remove_abandoned_staging_folders(const std::filesystem::path& root);

}  // namespace zelvo::shell
