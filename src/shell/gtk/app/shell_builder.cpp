#include "shell/gtk/app/shell_builder.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "shell/gtk/desktop/notification_origin.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/desktop/badge_service.h"
#include "shell/gtk/desktop/notification_service.h"
#include "shell/gtk/app/shell_app.h"
#include "shell/gtk/desktop/url_opener.h"
#include "shell/gtk/app/user_folders.h"
#include "shell/gtk/window/window_state_store.h"
#include "shell/support/private_folder.h"

namespace zelvo::shell::gtk {

namespace {

Result<GObjectPtr<GdkPixbuf>> make_icon(std::string_view rgba, int size) {
  if (rgba.empty() && size == 0) return GObjectPtr<GdkPixbuf>();
  if (size <= 0 || rgba.size() != static_cast<size_t>(size) * static_cast<size_t>(size) * 4)
    return make_error("the default window icon is not " + std::to_string(size) + "x" + std::to_string(size) +
                      " RGBA pixels");
  BytesPtr bytes(g_bytes_new(rgba.data(), rgba.size()));
  return GObjectPtr<GdkPixbuf>(
      gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, size, size, size * 4));
}

}  // namespace

std::unique_ptr<shell::Builder> make_builder(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
  if (arguments.empty()) arguments.emplace_back("zelvo-desktop");
  return std::make_unique<ShellBuilder>(std::move(arguments));
}

ShellBuilder::ShellBuilder(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

void ShellBuilder::register_single_instance(SecondLaunchCallback on_second_launch) {
  second_launch_ = std::move(on_second_launch);
  services_.push_back(Service::SingleInstance);
}

void ShellBuilder::register_deep_links() { services_.push_back(Service::DeepLinks); }

void ShellBuilder::register_window_state(WindowStateOptions options) {
  window_state_ = std::move(options);
  services_.push_back(Service::WindowState);
}

void ShellBuilder::register_url_opener() { services_.push_back(Service::UrlOpener); }

void ShellBuilder::register_notifications() { services_.push_back(Service::Notifications); }

void ShellBuilder::set_command_handler(CommandHandler handler) { command_handler_ = std::move(handler); }

void ShellBuilder::set_setup(SetupHook setup) { setup_ = std::move(setup); }

void ShellBuilder::set_window_event_listener(WindowEventListener listener) {
  window_listener_ = std::move(listener);
}

Result<std::unique_ptr<App>> ShellBuilder::build(Config config) {
  // Without a display there is nothing to show windows on: building fails
  // here, before any service starts, rather than deep inside GTK later.
  if (!gtk_init_check(nullptr, nullptr)) return make_error("cannot open the display (DISPLAY is not usable)");
  if (!g_application_id_is_valid(config.identifier.c_str()))
    return make_error("\"" + config.identifier + "\" is not a valid application id");

  auto icon = make_icon(config.default_window_icon_rgba, config.default_window_icon_size);
  if (!icon) return icon.error();

  AppParts parts;
  parts.arguments = arguments_;
  parts.state = managed_state();
  parts.main_thread = std::make_shared<MainThread>();
  parts.command_handler = std::move(command_handler_);
  parts.setup = std::move(setup_);
  parts.window_listener = std::move(window_listener_);
  parts.default_icon = std::move(icon).value();

  // A missing session bus is not fatal: the services that need it report
  // their own errors when used.
  GErrorPtr bus_error;
  GObjectPtr<GDBusConnection> session_bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, bus_error.out()));

  // The application's folders hold cookies, site storage, the window state
  // and downloads in progress: they are the user's alone (mode 0700), made so
  // before the engine or a service writes anything into them. A folder that
  // cannot be made private is left to the engine, which reports its own
  // errors; start-up goes on.
  parts.folders = app_folders(user_base_folders(), config.identifier);
  for (const auto& folder : {parts.folders.data, parts.folders.cache, parts.folders.config})
    (void)make_private_folder(folder);

  const bool single_instance = std::ranges::find(services_, Service::SingleInstance) != services_.end();
  for (Service service : services_) {
    switch (service) {
      case Service::SingleInstance:
        parts.second_launch = second_launch_;
        break;
      case Service::DeepLinks:
        parts.deep_links_registered = true;
        break;
      case Service::WindowState:
        parts.window_state = std::make_unique<WindowStateStore>(
            parts.folders.config / window_state_.file_name, window_state_.filter);
        parts.window_state->load();
        break;
      case Service::UrlOpener:
        parts.url_opener = std::make_unique<GioUrlOpener>();
        break;
      case Service::Notifications:
        parts.notifications = std::make_unique<DbusNotificationService>(
            session_bus.get(), config.product_name, DbusNotificationService::kDefaultReplyTimeout,
            notification_origin(config.identifier));
        break;
    }
  }
  parts.badge = std::make_unique<LauncherBadgeService>(
      parts.main_thread, std::make_unique<LauncherBadge>(session_bus.get(), config.identifier + ".desktop"));
  parts.session_bus = session_bus;

  // Only a registered single-instance service makes the application unique;
  // otherwise every launch runs on its own.
  GApplicationFlags flags = G_APPLICATION_HANDLES_OPEN;
  if (!single_instance) flags = GApplicationFlags(flags | G_APPLICATION_NON_UNIQUE);
  parts.application = GObjectPtr<GtkApplication>(gtk_application_new(config.identifier.c_str(), flags));
  if (!parts.application) return make_error("the GTK application could not be created");

  // The web engine keeps its data in the application's own XDG folders.
  parts.data_manager = GObjectPtr<WebKitWebsiteDataManager>(webkit_website_data_manager_new(
      "base-data-directory", parts.folders.data.c_str(), "base-cache-directory", parts.folders.cache.c_str(), nullptr));
  parts.web_context =
      GObjectPtr<WebKitWebContext>(webkit_web_context_new_with_website_data_manager(parts.data_manager.get()));
  if (!parts.web_context) return make_error("the web engine could not be started");
  // The web processes run in the engine's sandbox; this must be set before
  // the first web view exists.
  webkit_web_context_set_sandbox_enabled(parts.web_context.get(), TRUE);

  parts.config = std::move(config);
  return std::unique_ptr<App>(std::make_unique<ShellApp>(std::move(parts)));
}

}  // namespace zelvo::shell::gtk
