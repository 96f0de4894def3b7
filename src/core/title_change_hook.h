#pragma once

// Windows whose title follows their page's document title.

#include "shell/window.h"

namespace zelvo {

// Sets the window's title to the page's title, unchanged; a failure is dropped.
// A window whose description has it name its page's origin (a popup) shows the
// origin beside it (shell::WindowDescription::title_names_origin).
shell::TitleChangeHook make_title_change_hook();

}  // namespace zelvo
