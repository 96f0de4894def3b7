#pragma once

// The running application on GTK: the GtkApplication and its loop, the web
// engine's context, the window registry and the desktop services. Everything
// here is used on the main thread; the public shell::App methods marshal
// there themselves.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/invoke/access_verdicts.h"
#include "shell/app.h"
#include "shell/desktop/deep_links.h"
#include "shell/gtk/glib/handle.h"
#include "shell/gtk/app/main_thread.h"
#include "shell/gtk/glib/signal_connection.h"
#include "shell/gtk/glib/source.h"
#include "shell/support/app_folders.h"
#include "shell/support/run_state.h"
#include "shell/support/task_runtime.h"
#include "shell/window/media_answers.h"

namespace zelvo::shell::gtk {

class WebWindow;
class DownloadTracker;
class FileManager;
class LauncherBadgeService;
class TrayHostWatch;
class WindowStateStore;

// What a builder hands to the application it builds.
struct AppParts {
  Config config;
  std::vector<std::string> arguments;
  std::shared_ptr<StateRegistry> state;
  std::shared_ptr<MainThread> main_thread;
  CommandHandler command_handler;
  SetupHook setup;
  WindowEventListener window_listener;
  std::optional<SecondLaunchCallback> second_launch;  // set: single instance
  bool deep_links_registered = false;
  GObjectPtr<GtkApplication> application;
  GObjectPtr<GDBusConnection> session_bus;  // null without a session bus
  GObjectPtr<WebKitWebsiteDataManager> data_manager;
  GObjectPtr<WebKitWebContext> web_context;
  GObjectPtr<GdkPixbuf> default_icon;
  std::unique_ptr<NotificationService> notifications;
  std::unique_ptr<UrlOpener> url_opener;
  std::unique_ptr<WindowStateStore> window_state;
  std::unique_ptr<LauncherBadgeService> badge;
  AppFolders folders;
};

class ShellApp final : public shell::App {
 public:
  explicit ShellApp(AppParts parts);
  ~ShellApp() override;

  // shell::App
  WindowHandle get_window(std::string_view label) override;
  Result<WindowHandle> create_window(WindowDescription description) override;
  NotificationService& notifications() override;
  BadgeService& badge() override;
  UrlOpener& url_opener() override;
  DeepLinkService& deep_links() override { return deep_links_; }
  Status create_tray(TrayDescription description) override;
  TrayPresence tray_presence() override;
  void spawn(std::function<void()> task) override;
  void exit(int code) override;
  int run(RunEventHandler handler) override;

  // Used by windows, on the main thread.
  const Config& config() const { return config_; }
  const CommandHandler& command_handler() const { return command_handler_; }
  // The access policy's latest verdicts, for the invoke channels.
  AccessVerdicts& access_verdicts() { return access_verdicts_; }
  // What the user answered to the pages' camera and microphone questions.
  MediaAnswers& media_answers() { return media_answers_; }
  const std::shared_ptr<MainThread>& main_thread() const { return main_thread_; }
  WebKitWebContext* web_context() const { return web_context_.get(); }
  GtkApplication* application() const { return application_.get(); }
  void emit_window_event(Window& window, const WindowEvent& event);
  void forget_window(const WebWindow& window);
  // Restores and starts tracking the window's stored state, when it has one.
  void before_first_show(WebWindow& window);
  // The user made the window full screen, or left it: what window-state
  // storage remembers (a page element's full screen never is).
  void full_screen_chosen(const WebWindow& window, bool full_screen);
  std::shared_ptr<WebWindow> window_for_view(WebKitWebView* view) const;
  // The windows whose pages the engine gives `content` (see
  // WebWindow::page_content()).
  std::vector<std::shared_ptr<WebWindow>> windows_with_page_content(WebKitUserContentManager* content) const;

 private:
  static void on_startup(GApplication* application, gpointer self);
  static void on_activate(GApplication* application, gpointer self);
  static void on_open(GApplication* application, GFile** files, gint count, gchar* hint, gpointer self);
  static gboolean on_unix_signal(gpointer self);

  Result<WindowHandle> create_window_here(WindowDescription description);
  void request_exit(int code);
  void destroy_windows();
  // Ends the work that runs beside the loop: tasks, queued calls, downloads.
  // Safe to call again.
  void stop_work();

  Config config_;
  std::vector<std::string> arguments_;
  std::shared_ptr<MainThread> main_thread_;
  CommandHandler command_handler_;
  WindowEventListener window_listener_;
  std::optional<SecondLaunchCallback> second_launch_;
  bool deep_links_registered_ = false;
  RunState run_state_;
  // Set as soon as an exit is asked for, from whichever thread: notification
  // clicks stop reaching the application then.
  std::shared_ptr<std::atomic<bool>> quitting_ = std::make_shared<std::atomic<bool>>(false);

  GObjectPtr<GtkApplication> application_;
  GObjectPtr<WebKitWebsiteDataManager> data_manager_;
  GObjectPtr<WebKitWebContext> web_context_;
  GObjectPtr<GdkPixbuf> default_icon_;

  std::unique_ptr<NotificationService> notifications_;
  std::unique_ptr<UrlOpener> url_opener_;
  std::unique_ptr<WindowStateStore> window_state_;
  std::unique_ptr<LauncherBadgeService> badge_;
  AppFolders folders_;
  AccessVerdicts access_verdicts_;
  MediaAnswers media_answers_;
  std::shared_ptr<FileManager> file_manager_;
  GObjectPtr<GDBusConnection> session_bus_;
  std::unique_ptr<TrayHostWatch> tray_host_;
  std::atomic<bool> tray_created_{false};
  DeepLinks deep_links_;
  std::unique_ptr<DownloadTracker> downloads_;
  std::unique_ptr<TaskRuntime> tasks_;

  std::map<std::string, std::shared_ptr<WebWindow>, std::less<>> windows_;
  std::vector<SignalConnection> connections_;
  std::vector<SourceId> signal_sources_;
  bool held_ = false;
  bool closing_ = false;  // windows go away with the application: no events
  std::mutex tasks_mutex_;
};

}  // namespace zelvo::shell::gtk
