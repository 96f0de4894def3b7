#pragma once

// The page's end of a command call's answer on WebKitGTK: the engine's reply
// object, answered on the main thread. The rule that a call gets exactly one
// answer is shell::ScriptReply's; this only delivers that one answer.

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "shell/gtk/app/main_thread.h"
#include "shell/gtk/glib/webkit_handles.h"
#include "shell/invoke/script_reply.h"

namespace zelvo::shell::gtk {

inline constexpr const char* kNotJsonAnswerMessage = "o comando respondeu com um valor que não é JSON";

// A pending answer for the call that `reply` belongs to; `context` is the
// script context the call came from. The answer reaches the page on the main
// thread; once the loop has ended there is no page left and it is dropped.
std::shared_ptr<ScriptReply> make_script_reply(std::shared_ptr<MainThread> main_thread, JSCContext* context,
                                               WebKitScriptMessageReply* reply, std::string command);

}  // namespace zelvo::shell::gtk
