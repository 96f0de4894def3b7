#include "core/download_hook.h"

#include <string>
#include <variant>

namespace zelvo {

bool may_download(const shell::DownloadRequested& requested) {
  // The window's own page may save files as it likes; another document (a
  // frame of another site) only on the user's click.
  return requested.initiator == shell::Initiator::Page || requested.activation == shell::Activation::User;
}

shell::DownloadHook make_download_hook(shell::App& app) {
  return [&app](shell::Window&, const shell::DownloadEvent& event) {
    if (const auto* requested = std::get_if<shell::DownloadRequested>(&event)) return may_download(*requested);
    // A requested download is accepted with the destination the shell
    // proposed. A failed one passes in silence.
    // A click on the notification shows the file in its folder.
    if (const auto* finished = std::get_if<shell::DownloadFinished>(&event); finished && finished->success) {
      app.notifications().show(shell::Notification{std::string(kDownloadFinishedTitle),
                                                   std::string(kDownloadFinishedBody), finished->show_in_folder},
                               [](const Status&) {});
    }
    return true;
  };
}

}  // namespace zelvo
