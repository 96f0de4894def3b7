// The application module: what the launcher runs for a first copy.

#include "app_module.h"
#include "core/startup.h"
#include "shell/gtk/gtk_shell.h"

extern "C" __attribute__((visibility("default"))) int zelvo_desktop_run(int argc, char** argv) {
  auto builder = zelvo::shell::gtk::make_builder(argc, argv);
  return zelvo::start(*builder);
}
