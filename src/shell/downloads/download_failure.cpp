/*
 * Turns a failed download into the Portuguese text shown for it, and works out the reason from the
 * state of the destination folder at the moment of asking. It also creates that folder when it is
 * absent.
 */
#include "shell/downloads/download_failure.h"

#include <unistd.h>

#include <system_error>

namespace zelvo::shell {

std::string_view failure_reason(DownloadFailure failure) {
  switch (failure) {
    case DownloadFailure::Connection:
      return "a conexão foi interrompida";
    case DownloadFailure::DiskFull:
      return "não há espaço livre no disco";
    case DownloadFailure::FolderMissing:
      return "a pasta Downloads não existe e não pôde ser criada";
    case DownloadFailure::NotAllowed:
      return "não há permissão para gravar na pasta Downloads";
    case DownloadFailure::NotSaved:
      // Shares the general sentence after the switch with values that match no case.
      break;
  }
  return "não foi possível gravar o arquivo";
}

std::string failure_status(DownloadFailure failure) {
  return "Falhou — " + std::string(failure_reason(failure));
}

DownloadFailure failure_writing_into(const std::filesystem::path& folder, uint64_t bytes) {
  std::error_code error;
  // Must come first: without a folder, space() fails and access() would give NotAllowed instead.
  if (!std::filesystem::is_directory(folder, error)) return DownloadFailure::FolderMissing;
  const auto space = std::filesystem::space(folder, error);
  // A failed space query decides nothing and falls through; exactly `bytes` available counts as
  // enough.
  if (!error && space.available < bytes) return DownloadFailure::DiskFull;
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return DownloadFailure::NotAllowed;
  return DownloadFailure::NotSaved;
}

Status ensure_folder(const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return {};
  std::filesystem::create_directories(folder, error);
  if (error) return make_error("cannot create " + folder.string() + ": " + error.message());
  if (!std::filesystem::is_directory(folder, error)) return make_error(folder.string() + " is not a folder");
  return {};
}

}  // namespace zelvo::shell
