#pragma once

// Entry point of the GTK 3 + WebKitGTK window shell.

#include <memory>

#include "shell/app.h"

namespace zelvo::shell::gtk {

// The builder of an application on GTK. The arguments are the process's own;
// GApplication reads them to forward a second launch to the running copy.
std::unique_ptr<shell::Builder> make_builder(int argc, char** argv);

}  // namespace zelvo::shell::gtk
