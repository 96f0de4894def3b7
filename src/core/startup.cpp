#include "core/startup.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/access_control.h"
#include "core/app_slot.h"
#include "core/builtin_config.h"
#include "core/command_dispatcher.h"
#include "core/hidden_pages.h"
#include "core/origins.h"
#include "core/window_labels.h"
#include "core/setup_step.h"
#include "core/window_event_listener.h"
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
  builder.register_single_instance(
      [](shell::App& app, const std::vector<std::string>& /*arguments*/, const std::string& /*cwd*/) {
        show_app(app);
      });
  builder.register_deep_links();
  builder.register_window_state({
      .file_name = std::string(kWindowStateFile),
      .filter = [](std::string_view label) { return label == kPanelWindowLabel; },
  });
  builder.register_url_opener();
  builder.register_notifications();
  builder.manage(std::make_shared<HiddenPages>());
  // The dispatcher and the listener are handed over before the application
  // exists; they reach it through this slot once it is built.
  auto app_slot = std::make_shared<AppSlot>();
  builder.set_command_handler(make_command_dispatcher(app_slot));
  builder.set_setup([tray_png = resources.tray_png](shell::App& app) { return run_setup_step(app, tray_png); });
  builder.set_window_event_listener(make_window_event_listener(app_slot));

  auto config = build_builtin_config();
  if (!config) fail_start(config.error(), location_of());
  shell::Config shell_config = make_shell_config(*config);
  auto origins = make_build_origins();
  if (!origins) fail_start(origins.error(), location_of());
  auto access_policy = make_access_policy(origins->panel_origin, origins->backoffice_origin);
  if (!access_policy) fail_start(access_policy.error(), location_of());
  shell_config.access_policy = std::move(access_policy).value();

  auto app = builder.build(std::move(shell_config));
  if (!app) fail_start(app.error(), location_of());
  app_slot->set(app->get());
  return (*app)->run(on_run_event);
}

}  // namespace zelvo
