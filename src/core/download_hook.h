#pragma once

// Downloads: a download that the window's page started, or that the user
// started with a click, goes ahead into the proposed place (the user's
// Downloads folder); one that another document (a frame of another site)
// started without a click is refused. A successful one is announced with a notification
// whose click shows the file in its folder.

#include "shell/app.h"
#include "shell/window.h"

namespace zelvo {

inline constexpr std::string_view kDownloadFinishedTitle = "Download concluído";
inline constexpr std::string_view kDownloadFinishedBody = "O arquivo está na pasta Downloads.";

// Whether a requested download may go ahead.
bool may_download(const shell::DownloadRequested& requested);

shell::DownloadHook make_download_hook(shell::App& app);

}  // namespace zelvo
