#pragma once

// Downloads: every download goes ahead into the proposed place (the user's
// Downloads folder), and a successful one is announced with a notification
// whose click shows the file in its folder.

#include "shell/app.h"
#include "shell/window.h"

namespace zelvo {

inline constexpr std::string_view kDownloadFinishedTitle = "Download concluído";
inline constexpr std::string_view kDownloadFinishedBody = "O arquivo está na pasta Downloads.";

shell::DownloadHook make_download_hook(shell::App& app);

}  // namespace zelvo
