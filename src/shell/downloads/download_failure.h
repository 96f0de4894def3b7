#pragma once

// Why a download failed, as the window tells the user: a failed download's
// entry stays, saying "Falhou" and why, until the user dismisses it. And the
// one repair worth making on the way: a Downloads folder that is gone (the
// user removed it while a download ran) is made again before the finished
// file goes there. The same rules for every backend; pure code over
// std::filesystem, tested without a display.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zelvo::shell {

enum class DownloadFailure : uint8_t {
  Connection,     // the transfer broke off
  DiskFull,       // no room left for the file
  FolderMissing,  // the Downloads folder is gone and cannot be made again
  NotAllowed,     // the folder does not let us write
  NotSaved,       // the file could not be written, for another reason
};

// "a conexão foi interrompida", "não há espaço livre no disco", ...
std::string_view failure_reason(DownloadFailure failure);

// The entry's status line: "Falhou — " and the reason.
std::string failure_status(DownloadFailure failure);

// Why `bytes` could not be written into `folder`, judged from what the folder
// is now: missing (or not a folder), too full for them, not writable, or none
// of these.
DownloadFailure failure_writing_into(const std::filesystem::path& folder, uint64_t bytes);

// Makes `folder` (and its missing parents) when it does not exist. A folder,
// or a link to one, is left as it is; anything else at that path is an error.
Status ensure_folder(const std::filesystem::path& folder);

}  // namespace zelvo::shell
