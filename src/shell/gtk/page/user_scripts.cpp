/*
 * Turns a script's text into a WebKit user script for the chosen frames and world, and registers
 * it with a content manager to run at document start.
 */
#include "shell/gtk/page/user_scripts.h"

#include <string>

#include "shell/gtk/glib/webkit_handles.h"

namespace zelvo::shell::gtk {

void add_user_script(WebKitUserContentManager* content, std::string_view source, ScriptFrames frames,
                     const char* world) {
  // WebKit reads the script up to a terminating null, which a string_view need not have, so
  // c_str() needs this copy.
  const std::string text(source);
  const auto injected = frames == ScriptFrames::All ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES
                                                    : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
  // The content manager keeps a reference of its own.
  UserScriptPtr script(
      world ? webkit_user_script_new_for_world(text.c_str(), injected, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                               world, nullptr, nullptr)
            : webkit_user_script_new(text.c_str(), injected, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                     nullptr));
  webkit_user_content_manager_add_script(content, script.get());
}

}  // namespace zelvo::shell::gtk
