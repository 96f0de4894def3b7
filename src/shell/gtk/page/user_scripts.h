#pragma once

// Adding the shell's and the window's scripts to a content manager: each
// runs at document start, in the page's own world or in a named isolated
// world, in the top-level document only or in every frame.

#include <webkit2/webkit2.h>

#include <string_view>

namespace zelvo::shell::gtk {

enum class ScriptFrames { TopOnly, All };

// `world` null: the page's own world.
void add_user_script(WebKitUserContentManager* content, std::string_view source, ScriptFrames frames,
                     const char* world = nullptr);

}  // namespace zelvo::shell::gtk
