// The process entry: takes no arguments of its own (the shell's services read
// the command line) and hands over to start-up. The exit code is the one the
// application asked for when it ended.
//
// This launcher links GIO and nothing heavier: a later launch ends here,
// handed to the running copy, before GTK, the web engine or the GL stack are
// even loaded; a first copy loads the application module and runs it.

#include "app_module_loader.h"
#include "core/build_info.h"
#include "shell/gtk/app/launch_forwarding.h"
#include "shell/gtk/app/renderer_choice.h"

int main(int argc, char** argv) {
  // While the process still has one thread: the engine reads the choice
  // from the environment of this process and of those it starts.
  zelvo::shell::gtk::choose_web_renderer();
  if (zelvo::shell::gtk::forward_to_running_copy(zelvo::build_info::kBundleIdentifier, argc, argv) ==
      zelvo::shell::gtk::LaunchOutcome::Forwarded)
    return 0;
  zelvo::shell::gtk::adopt_launch_token();
  return zelvo::app::run_app_module(argc, argv);
}
