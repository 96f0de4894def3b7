#pragma once

// The application's single entry for command calls from pages: picks the
// command by its whole name, decodes its arguments, runs it and answers the
// page exactly once.

#include <memory>

#include "core/app_slot.h"
#include "shell/app.h"
#include "shell/command.h"

namespace zelvo {

// Answers false, without answering the page, for a name that is not one of
// the three commands; otherwise answers the page (now, or once the command
// finishes) and returns true.
bool dispatch_command(shell::App& app, shell::Invocation& call);

// The dispatcher as the shell's command handler. Calls that arrive while the
// slot is still empty are left to the shell.
shell::CommandHandler make_command_dispatcher(std::shared_ptr<const AppSlot> app);

}  // namespace zelvo
