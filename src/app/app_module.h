#pragma once

// The application proper lives in a module of its own that the launcher
// loads only when this process starts a first copy: a later launch, which
// only hands its arguments to the running copy, never loads GTK, the web
// engine or the GL stack.

// The module's one exported function: builds and runs the application on
// the process's arguments and answers its exit code.
inline constexpr const char* kAppModuleEntry = "zelvo_desktop_run";
using AppModuleEntry = int(int argc, char** argv);
