/*
 * The register and set calls only store what they are given, so they can come in any order but
 * must precede build(). That call walks the recorded services and moves the command handler, setup
 * hook and window listener into the application, so a further build needs them set again.
 */
#pragma once

// Records what the core registers and builds the GTK application from it.

#include <optional>
#include <string>
#include <vector>

#include "shell/app.h"

namespace zelvo::shell::gtk {

class ShellBuilder final : public shell::Builder {
 public:
  explicit ShellBuilder(std::vector<std::string> arguments);

  void register_single_instance(SecondLaunchCallback on_second_launch) override;
  void register_deep_links() override;
  void register_window_state(WindowStateOptions options) override;
  void register_url_opener() override;
  void register_notifications() override;

  void set_command_handler(CommandHandler handler) override;
  void set_setup(SetupHook setup) override;
  void set_window_event_listener(WindowEventListener listener) override;

  Result<std::unique_ptr<App>> build(Config config) override;

 private:
  enum class Service { SingleInstance, DeepLinks, WindowState, UrlOpener, Notifications };

  std::vector<std::string> arguments_;
  // Kept in registration order; an entry recorded twice is handled twice, the later pass replacing
  // the earlier result.
  std::vector<Service> services_;
  SecondLaunchCallback second_launch_;
  WindowStateOptions window_state_;
  CommandHandler command_handler_;
  SetupHook setup_;
  WindowEventListener window_listener_;
};

}  // namespace zelvo::shell::gtk
