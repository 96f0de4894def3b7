#include "core/startup.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/builtin_config.h"
#include "core/command_dispatcher.h"
#include "core/hidden_pages.h"
#include "core/setup_step.h"
#include "core/window_event_listener.h"
#include "core/window_labels.h"
#include "core/window_routines.h"
#include "resources.h"

namespace zelvo {
namespace {

inline constexpr std::string_view kWindowStateFile = ".window-state.json";

// The caller's file and line. The compiler built-ins stand in for
// std::source_location, which not every standard library has (libc++ 14 lacks it).
std::string location_of(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  return std::string(file) + ":" + std::to_string(line);
}

void on_run_event(shell::App& app, shell::RunEvent event) {
  // Every other run event is left alone; an exit request is never vetoed.
  if (event == shell::RunEvent::Reopen) show_app(app);
  if (event == shell::RunEvent::TrayHidden) keep_app_reachable(app);
}

}  // namespace

StartupResources embedded_resources() { return {.tray_png = resources::tray_icon_png}; }

void fail_start(const Error& error, std::string_view where) {
  std::fprintf(stderr, "o app da Zelvo não conseguiu iniciar: %s (at %.*s)\n", error.message.c_str(),
               static_cast<int>(where.size()), where.data());
  std::fflush(stderr);
  std::abort();
}

int start(shell::Builder& builder, const StartupResources& resources) {
  // The configuration comes first, parsed once: the shell is built from it,
  // and the set-up step hands its origins on to every window's handlers.
  auto config = build_builtin_config();
  if (!config) fail_start(config.error(), location_of());
  auto shell_config = make_shell_config(*config);
  if (!shell_config) fail_start(shell_config.error(), location_of());

  builder.register_single_instance([](shell::App& app) { show_app(app); });
  builder.register_deep_links();
  builder.register_window_state({
      .file_name = std::string(kWindowStateFile),
      .filter = [](std::string_view label) { return label == kPanelWindowLabel; },
  });
  builder.register_url_opener();
  builder.register_notifications();
  builder.manage(std::make_shared<HiddenPages>());
  builder.set_command_handler(make_command_handler());
  builder.set_setup([config = std::move(config).value(), tray_png = resources.tray_png](shell::App& app) {
    return run_setup_step(app, config, tray_png);
  });
  builder.set_window_event_listener(on_window_event);

  auto app = builder.build(std::move(shell_config).value());
  if (!app) fail_start(app.error(), location_of());
  return (*app)->run(on_run_event);
}

}  // namespace zelvo
