/*
 * Supplies a stateless callback that copies each reported title onto its window.
 */
#include "core/title_change_hook.h"

namespace zelvo {

shell::TitleChangeHook make_title_change_hook() {
  return [](shell::Window& window, const std::string& title) { ignore_failure(window.set_title(title)); };
}

}  // namespace zelvo
