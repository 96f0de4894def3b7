#pragma once

// The application's single entry for command calls from pages: picks the
// command by its whole name, decodes its arguments, runs it and answers the
// page exactly once.

#include "shell/app.h"
#include "shell/command.h"

namespace zelvo {

// The shell's command handler. Answers false, without answering the page, for
// a name that is not one of the three commands; otherwise answers the page
// (now, or once the command finishes) and returns true.
bool dispatch_command(shell::App& app, shell::Invocation& call);

}  // namespace zelvo
