#pragma once

// The window shell as the core relies on it: an application builder, the
// running application, and what the application is built from.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "shell/command.h"
#include "shell/events.h"
#include "shell/services.h"
#include "shell/state_registry.h"
#include "shell/window.h"
#include "url/url.h"

namespace zelvo::shell {

// The shell's built-in page commands. They pass the same access check as the
// application's own commands.
inline constexpr std::string_view kPrintCommand = "shell:print";
inline constexpr std::string_view kStartDraggingCommand = "shell:start_dragging";
inline constexpr std::string_view kToggleMaximizeCommand = "shell:toggle_maximize";

// Decides every command call before it runs: the command name, the calling
// window's label and the URL of the page loaded in it at the moment of the call.
using AccessPolicy =
    std::function<bool(std::string_view command, std::string_view window_label, const url::URL& page)>;

struct Config {
  std::string product_name;
  std::string identifier;  // bundle identifier: application id and data folders
  std::string_view default_window_icon_rgba;  // raw RGBA, rows top to bottom
  int default_window_icon_size = 0;           // width and height in pixels
  AccessPolicy access_policy;
  std::vector<std::string> deep_link_schemes;
};

class App {
 public:
  explicit App(std::shared_ptr<StateRegistry> state = std::make_shared<StateRegistry>())
      : state_(std::move(state)) {}
  virtual ~App() = default;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  virtual WindowHandle get_window(std::string_view label) = 0;
  // Fails when the label is in use.
  virtual Result<WindowHandle> create_window(WindowDescription description) = 0;

  virtual NotificationService& notifications() = 0;
  virtual BadgeService& badge() = 0;
  virtual UrlOpener& url_opener() = 0;
  virtual DeepLinkService& deep_links() = 0;
  virtual Status create_tray(TrayDescription description) = 0;
  // Whether a tray icon was created and the desktop shows it now. The answer
  // follows the desktop: a tray host may appear or go away while the
  // application runs. From any thread.
  virtual TrayPresence tray_presence() = 0;

  // Runs the task on the shell's task runtime, off the main thread. Nobody
  // waits for it.
  virtual void spawn(std::function<void()> task) = 0;

  // Ends the event loop; run() then returns `code`. From any thread.
  virtual void exit(int code) = 0;

  // Hands the calling (main) thread to the event loop until the application
  // ends; answers the exit code.
  virtual int run(RunEventHandler handler) = 0;

  StateRegistry& state() { return *state_; }

 private:
  std::shared_ptr<StateRegistry> state_;
};

using SetupHook = std::function<Status(App& app)>;

class Builder {
 public:
  virtual ~Builder() = default;

  // Desktop services, initialised in registration order by build().
  virtual void register_single_instance(SecondLaunchCallback on_second_launch) = 0;
  virtual void register_deep_links() = 0;
  virtual void register_window_state(WindowStateOptions options) = 0;
  virtual void register_url_opener() = 0;
  virtual void register_notifications() = 0;

  template <class T>
  void manage(std::shared_ptr<T> value) {
    state_->manage(std::move(value));
  }

  virtual void set_command_handler(CommandHandler handler) = 0;
  virtual void set_setup(SetupHook setup) = 0;
  virtual void set_window_event_listener(WindowEventListener listener) = 0;

  // Builds the application; it takes over the managed state.
  virtual Result<std::unique_ptr<App>> build(Config config) = 0;

 protected:
  std::shared_ptr<StateRegistry> managed_state() const { return state_; }

 private:
  std::shared_ptr<StateRegistry> state_ = std::make_shared<StateRegistry>();
};

}  // namespace zelvo::shell
