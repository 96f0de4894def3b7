#include "app_module_loader.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "app_module.h"
#include "shell/gtk/app/beside_launcher.h"

namespace zelvo::app {

namespace {

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "o app da Zelvo não conseguiu iniciar: %s\n", why.c_str());
  std::fflush(stderr);
  std::abort();
}

// The module lies where the install puts it relative to the launcher
// (ZELVO_APP_MODULE, e.g. "../lib/zelvo-desktop/zelvo-desktop-app.so").
std::filesystem::path module_path() {
  auto path = shell::gtk::beside_launcher(ZELVO_APP_MODULE);
  if (!path) fail(path.error().message);
  return std::move(path).value();
}

}  // namespace

int run_app_module(int argc, char** argv) {
  const std::string path = module_path().string();
  // The module stays loaded for the rest of the process.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) fail(dlerror());
  auto* entry = reinterpret_cast<AppModuleEntry*>(dlsym(module, kAppModuleEntry));
  if (!entry) fail(path + " has no " + kAppModuleEntry);
  return entry(argc, argv);
}

}  // namespace zelvo::app
