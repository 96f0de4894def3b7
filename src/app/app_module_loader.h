#pragma once

// Loads the application module installed beside the launcher and runs it.

namespace zelvo::app {

// Answers the application's exit code. A module that cannot be loaded is a
// start-up failure: the message goes to standard error and the process
// aborts, as for any other failure to start.
int run_app_module(int argc, char** argv);

}  // namespace zelvo::app
