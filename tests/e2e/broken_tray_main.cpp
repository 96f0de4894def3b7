// The application with a tray image that no PNG decoder accepts: the PNG
// signature and a cut-off header. It fails in the set-up step for real, the
// way a damaged resource would, so the test can watch the failure path.

#include "core/startup.h"
#include "shell/gtk/gtk_shell.h"

int main(int argc, char** argv) {
  auto builder = zelvo::shell::gtk::make_builder(argc, argv);
  zelvo::StartupResources resources = zelvo::embedded_resources();
  resources.tray_png = resources.tray_png.substr(0, 20);
  return zelvo::start(*builder, resources);
}
