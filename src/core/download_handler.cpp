#include "core/download_handler.h"

#include <string>
#include <variant>

namespace zelvo {

shell::DownloadHook make_download_hook(shell::App& app) {
  return [&app](shell::Window&, const shell::DownloadEvent& event) {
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
