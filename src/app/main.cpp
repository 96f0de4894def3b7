// The process entry: takes no arguments of its own (the shell's services read
// the command line) and hands over to start-up. The exit code is the one the
// application asked for when it ended.

#include "core/startup.h"
#include "shell/gtk/gtk_shell.h"

int main(int argc, char** argv) {
  auto builder = zelvo::shell::gtk::make_builder(argc, argv);
  return zelvo::start(*builder);
}
