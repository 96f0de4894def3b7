#include "shell/gtk/app/shell_app.h"

#include <glib-unix.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string_view>

#include "shell/invoke/command_timing.h"
#include "shell/gtk/downloads/download_tracker.h"
#include "shell/gtk/desktop/file_manager.h"
#include "shell/gtk/desktop/badge_service.h"
#include "shell/gtk/desktop/tray.h"
#include "shell/gtk/desktop/tray_host_watch.h"
#include "shell/gtk/glib/gdk_handles.h"
#include "shell/gtk/window/display_session.h"
#include "shell/gtk/window/web_window.h"
#include "shell/gtk/window/window_state_store.h"
#include "shell/desktop/launch_arguments.h"
#include "shell/desktop/quit_aware_notifications.h"
#include "shell/desktop/unregistered_services.h"

namespace zelvo::shell::gtk {

namespace {

// With the command benchmark's timings on (shell/invoke/command_timing.h),
// the main loop's stalls are measured too: a timer ticks every 10 ms while
// the loop runs; the gap between two ticks beyond that is how long the loop
// was kept from them.
constexpr guint kLoopTickMs = 10;

gboolean on_loop_tick(gpointer last_tick) {
  auto* last = static_cast<std::chrono::steady_clock::time_point*>(last_tick);
  const auto now = std::chrono::steady_clock::now();
  command_timing::loop_gap(now - *last);
  *last = now;
  return G_SOURCE_CONTINUE;
}

}  // namespace

ShellApp::ShellApp(AppParts parts)
    : App(std::move(parts.state)),
      config_(std::move(parts.config)),
      arguments_(std::move(parts.arguments)),
      main_thread_(std::move(parts.main_thread)),
      command_handler_(std::move(parts.command_handler)),
      window_listener_(std::move(parts.window_listener)),
      second_launch_(std::move(parts.second_launch)),
      deep_links_registered_(parts.deep_links_registered),
      run_state_(*this, std::move(parts.setup)),
      application_(std::move(parts.application)),
      data_manager_(std::move(parts.data_manager)),
      web_context_(std::move(parts.web_context)),
      default_icon_(std::move(parts.default_icon)),
      notifications_(std::move(parts.notifications)),
      url_opener_(std::move(parts.url_opener)),
      window_state_(std::move(parts.window_state)),
      badge_(std::move(parts.badge)),
      folders_(std::move(parts.folders)),
      deep_links_(config_.deep_link_schemes),
      tasks_(std::make_unique<TaskRuntime>()) {
  command_timing::start_if_asked();
  if (!notifications_) notifications_ = std::make_unique<UnregisteredNotifications>();
  notifications_ = std::make_unique<QuitAwareNotifications>(std::move(notifications_), quitting_);
  if (!url_opener_) url_opener_ = std::make_unique<UnregisteredUrlOpener>();
  file_manager_ = std::make_shared<FileManager>(parts.session_bus.get(), *url_opener_, *notifications_);
  session_bus_ = std::move(parts.session_bus);
  tray_host_ = std::make_unique<TrayHostWatch>(session_bus_.get(), [this](bool host_present) {
    // A window hidden to the tray must not stay out of reach once the tray
    // is gone.
    if (!host_present && tray_created_.load() && run_state_.ready()) run_state_.report(RunEvent::TrayHidden);
  });
}

ShellApp::~ShellApp() {
  stop_work();
  // The last badge a page set is shown even when its turn had not come.
  badge_.reset();
  destroy_windows();
  connections_.clear();
}

// --- shell::App ---------------------------------------------------------------

WindowHandle ShellApp::get_window(std::string_view label) {
  auto found = main_thread_->call([this, wanted = std::string(label)]() -> Result<WindowHandle> {
    auto it = windows_.find(wanted);
    if (it == windows_.end()) return WindowHandle();
    return WindowHandle(it->second);
  });
  return found.ok() ? found.value() : WindowHandle();
}

Result<WindowHandle> ShellApp::create_window(WindowDescription description) {
  return main_thread_->call([this, description = std::move(description)]() mutable -> Result<WindowHandle> {
    return create_window_here(std::move(description));
  });
}

Result<WindowHandle> ShellApp::create_window_here(WindowDescription description) {
  if (description.label.empty()) return make_error("a window needs a label");
  if (windows_.contains(description.label))
    return make_error("a window labelled \"" + description.label + "\" already exists");
  auto created = WebWindow::create(*this, std::move(description));
  if (!created) return created.error();
  auto window = std::move(created).value();
  windows_.emplace(window->label(), window);
  window->open();
  return WindowHandle(window);
}

NotificationService& ShellApp::notifications() { return *notifications_; }

BadgeService& ShellApp::badge() { return *badge_; }

UrlOpener& ShellApp::url_opener() { return *url_opener_; }

Status ShellApp::create_tray(TrayDescription description) {
  return main_thread_->call(
      [this, description = std::move(description)]() mutable -> Status {
        // The application's installed icon stands in when the tray's own
        // icon file cannot be written.
        TrayIconOptions options{.session_bus = session_bus_.get(),
                                .fallback_icon_name = config_.identifier,
                                .runtime_folder = folders_.runtime};
        Status created = create_app_indicator(*this, std::move(description), options);
        if (created) tray_created_ = true;
        return created;
      });
}

TrayPresence ShellApp::tray_presence() {
  const bool shown = tray_created_.load() && tray_host_ && tray_host_->host_present();
  return shown ? TrayPresence::Shown : TrayPresence::NoHost;
}

void ShellApp::spawn(std::function<void()> task) {
  std::lock_guard lock(tasks_mutex_);
  if (tasks_) tasks_->spawn(std::move(task));
}

void ShellApp::exit(int code) {
  quitting_->store(true);
  main_thread_->post([this, code] { request_exit(code); });
}

// --- run loop -------------------------------------------------------------------

int ShellApp::run(RunEventHandler handler) {
  run_state_.set_handler(std::move(handler));
  GApplication* application = G_APPLICATION(application_.get());
  connections_.emplace_back(application, "startup", G_CALLBACK(&ShellApp::on_startup), this);
  connections_.emplace_back(application, "activate", G_CALLBACK(&ShellApp::on_activate), this);
  connections_.emplace_back(application, "open", G_CALLBACK(&ShellApp::on_open), this);
  for (int signal : {SIGTERM, SIGINT, SIGHUP})
    signal_sources_.emplace_back(g_unix_signal_add(signal, &ShellApp::on_unix_signal, this));

  // GApplication would refuse an option it does not know (and a second
  // launch would then never reach the running copy); only the URIs are its.
  std::vector<std::string> arguments = launch_arguments(arguments_);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  auto last_tick = std::chrono::steady_clock::now();
  SourceId ticker(command_timing::on() ? g_timeout_add(kLoopTickMs, &on_loop_tick, &last_tick) : 0);
  const int status = g_application_run(application, static_cast<int>(argv.size() - 1), argv.data());
  ticker.reset();
  command_timing::report();

  signal_sources_.clear();
  const int exit_code = run_state_.end(status);

  stop_work();
  // The tray's icon file goes with the application too.
  remove_tray_icon_files();
  if (run_state_.ready() && window_state_) window_state_->save();
  if (held_) {
    held_ = false;
    g_application_release(application);
  }
  return exit_code;
}

void ShellApp::stop_work() {
  // Calls still waiting for the loop are answered with an error, so that the
  // tasks they came from can end and the workers can be joined.
  main_thread_->close();
  std::unique_ptr<TaskRuntime> tasks;
  {
    std::lock_guard lock(tasks_mutex_);
    tasks = std::move(tasks_);
  }
  tasks.reset();
  // Windows whose last handle a task let go of after the loop ended.
  main_thread_->finalize_leftovers();
  // Downloads still running end with the application, leaving no partial
  // file behind.
  downloads_.reset();
}

void ShellApp::on_startup(GApplication* application, gpointer self) {
  auto* app = static_cast<ShellApp*>(self);
  // Hidden windows, or none at all, must not end the application: only an
  // exit request does.
  g_application_hold(application);
  app->held_ = true;
  if (app->default_icon_) gtk_window_set_default_icon(app->default_icon_.get());
  // A Wayland compositor knows a window's application by the surface's app
  // id, which GTK takes from the program name: the desktop entry's id, as
  // the application's own id is, lets the task manager find the entry, its
  // name and icon. (On X11 the window class stays the executable's name, the
  // entry's StartupWMClass.)
  if (is_wayland(gdk_display_get_default())) g_set_prgname(g_application_get_application_id(application));
  // Downloads in progress are kept in the application's private cache
  // folder until they are complete.
  app->downloads_ = std::make_unique<DownloadTracker>(
      app->web_context_.get(), app->folders_.download_staging,
      [app](WebKitWebView* view) -> std::shared_ptr<DownloadSink> {
        auto window = app->window_for_view(view);
        return window ? window->download_sink() : nullptr;
      },
      *app->url_opener_, app->file_manager_);
}

void ShellApp::on_activate(GApplication*, gpointer self) {
  auto* app = static_cast<ShellApp*>(self);
  if (!app->run_state_.ready()) {
    app->run_state_.become_ready();
    return;
  }
  // The running copy is activated again: a later launch without arguments.
  if (app->second_launch_ && *app->second_launch_)
    (*app->second_launch_)(*app);
  else
    app->run_state_.report(RunEvent::Reopen);
}

void ShellApp::on_open(GApplication*, GFile** files, gint count, gchar*, gpointer self) {
  auto* app = static_cast<ShellApp*>(self);
  std::vector<std::string> uris;
  for (gint i = 0; i < count; ++i) {
    GCharPtr uri(g_file_get_uri(files[i]));
    if (uri) uris.push_back(uri.str());
  }
  if (!app->run_state_.ready()) {
    if (app->deep_links_registered_) app->deep_links_.set_launch_links(uris);
    app->run_state_.become_ready();
    return;
  }
  if (app->second_launch_ && *app->second_launch_) (*app->second_launch_)(*app);
  if (app->deep_links_registered_) app->deep_links_.deliver(uris);
}

gboolean ShellApp::on_unix_signal(gpointer self) {
  static_cast<ShellApp*>(self)->request_exit(0);
  return G_SOURCE_CONTINUE;
}

void ShellApp::request_exit(int code) {
  quitting_->store(true);
  // Window-system events already sent (a move, a resize, a maximize) are
  // handled before the loop ends, so that the state saved at exit is the one
  // on screen even when painting kept the main thread busy until now.
  while (EventPtr event{gdk_event_get()}) gtk_main_do_event(event.get());
  run_state_.request_exit(code);
  g_application_quit(G_APPLICATION(application_.get()));
}

// --- windows ----------------------------------------------------------------------

void ShellApp::emit_window_event(Window& window, const WindowEvent& event) {
  if (closing_ || !window_listener_) return;
  window_listener_(*this, window, event);
}

void ShellApp::forget_window(const WebWindow& window) {
  auto found = windows_.find(window.label());
  if (found != windows_.end() && found->second.get() == &window) windows_.erase(found);
}

std::shared_ptr<WebWindow> ShellApp::window_for_view(WebKitWebView* view) const {
  if (!view) return nullptr;
  for (const auto& [label, window] : windows_)
    if (window->web_view() == view) return window;
  return nullptr;
}

std::vector<std::shared_ptr<WebWindow>> ShellApp::windows_with_page_content(WebKitUserContentManager* content) const {
  std::vector<std::shared_ptr<WebWindow>> found;
  for (const auto& [label, window] : windows_)
    if (window->page_content() == content && window->web_view()) found.push_back(window);
  return found;
}

void ShellApp::before_first_show(WebWindow& window) {
  if (!window_state_ || !window.gtk_window()) return;
  window_state_->apply(window.gtk_window(), window.label());
  window_state_->track(window.gtk_window(), window.label());
}

void ShellApp::full_screen_chosen(const WebWindow& window, bool full_screen) {
  if (window_state_) window_state_->remember_full_screen(window.label(), full_screen);
}

void ShellApp::destroy_windows() {
  closing_ = true;
  auto windows = std::move(windows_);
  windows_.clear();
  for (auto& [label, window] : windows) window->destroy();
}

}  // namespace zelvo::shell::gtk
