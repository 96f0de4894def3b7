#pragma once

// A window shell for tests: windows, services and the task runtime as plain
// objects that record every call, in order, as text lines, and that can be
// told to fail. Window state (visible, minimized, ...) is a set of fields that
// the commands change and the queries answer, so routines can be run against
// any situation a test sets up.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.h"

namespace zelvo::testing {

// The lines that every fake writes, shared by an application and its windows.
// Query lines end in "?" for reading; each line also keeps its kind, so tests
// can look at the commands alone.
class CallLog {
 public:
  enum class Kind { Command, Query };
  void add(std::string line, Kind kind = Kind::Command);
  std::vector<std::string> lines() const;
  std::vector<std::string> commands() const;  // the lines that are not queries
  // The lines since the last call of take(), or since the start.
  std::vector<std::string> take();
  std::vector<std::string> take_commands();
  void clear();

 private:
  struct Line {
    std::string text;
    Kind kind;
  };
  static std::vector<std::string> texts(const std::vector<Line>& lines, bool commands_only);

  mutable std::mutex mutex_;
  std::vector<Line> lines_;
  size_t taken_ = 0;
};

class FakeWindow : public shell::Window {
 public:
  FakeWindow(std::string label, std::shared_ptr<CallLog> log);

  // What the queries answer; the commands change them as a window would.
  bool visible = true;
  bool minimized = false;
  bool maximized = false;
  bool webview_visible = true;
  shell::PhysicalPosition position{};
  shell::PhysicalSize size{800, 600};
  std::string title;
  std::optional<std::string> current_url;

  // The description it was created from, when created through FakeApp.
  std::optional<shell::WindowDescription> description;

  // Makes the named operation ("is_visible", "show", "navigate", ...) fail.
  void fail(std::string_view operation) { failing_.emplace(operation); }
  void fail_everything() { fail_all_ = true; }
  void succeed(std::string_view operation) { failing_.erase(std::string(operation)); }

  const shell::Label& label() const override { return label_; }

  Result<bool> is_visible() override;
  Result<bool> is_minimized() override;
  Result<bool> is_maximized() override;
  Result<shell::PhysicalPosition> outer_position() override;
  Result<shell::PhysicalSize> inner_size() override;

  Status show() override;
  Status hide() override;
  Status set_focus() override;
  Status unminimize() override;
  Status minimize() override;
  Status maximize() override;
  Status unmaximize() override;
  Status set_position(shell::PhysicalPosition position) override;
  Status set_inner_size(shell::PhysicalSize size) override;
  Status set_title(std::string_view title) override;

  Status show_webview() override;
  Status hide_webview() override;
  Status navigate(const url::URL& url) override;

 private:
  // Writes the line and answers whether the operation is to fail.
  bool call(std::string_view operation, std::string_view detail, bool query);
  Error failure(std::string_view operation) const;

  shell::Label label_;
  std::shared_ptr<CallLog> log_;
  std::set<std::string, std::less<>> failing_;
  bool fail_all_ = false;
};

class FakeNotifications : public shell::NotificationService {
 public:
  enum class Answer { AtOnce, Later };
  explicit FakeNotifications(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}

  // AtOnce: `done` runs inside show() with `result`. Later: it waits for
  // answer_pending().
  Answer answer = Answer::AtOnce;
  Status result;
  std::vector<shell::Notification> shown;

  void show(shell::Notification notification, std::function<void(Status)> done) override;
  // Runs the waiting callbacks with the given status, oldest first.
  void answer_pending(const Status& status);
  size_t pending() const { return pending_.size(); }

 private:
  std::shared_ptr<CallLog> log_;
  std::vector<std::function<void(Status)>> pending_;
};

class FakeBadge : public shell::BadgeService {
 public:
  explicit FakeBadge(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
  std::optional<std::string> failure_text;  // set: every change fails with it

  // Writes "badge: none", "badge: count <n>" or "badge: mark".
  Status set(shell::Badge badge) override;

 private:
  std::shared_ptr<CallLog> log_;
};

class FakeUrlOpener : public shell::UrlOpener {
 public:
  explicit FakeUrlOpener(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
  std::optional<std::string> failure_text;  // set: every open fails with it
  std::vector<std::string> opened;
  std::vector<std::string> sources;  // the source of each call, opened or not

  // Answers at once, before returning.
  void open(std::string url, std::string_view source, std::function<void(Status)> done) override;

 private:
  std::shared_ptr<CallLog> log_;
};

class FakeDeepLinks : public shell::DeepLinkService {
 public:
  explicit FakeDeepLinks(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
  Result<std::optional<shell::LinkList>> launch_links = std::optional<shell::LinkList>{};

  Result<std::optional<shell::LinkList>> current_links() override;
  void on_open_urls(std::function<void(const shell::LinkList& links)> listener) override;
  // Delivers an open request to the registered listener, if any.
  void deliver(const shell::LinkList& links);
  bool has_listener() const { return static_cast<bool>(listener_); }

 private:
  std::shared_ptr<CallLog> log_;
  std::function<void(const shell::LinkList&)> listener_;
};

class FakeApp : public shell::App {
  // First, so that the services below can be given it.
  std::shared_ptr<CallLog> log_ = std::make_shared<CallLog>();

 public:
  enum class Spawn { Inline, Queued };

  explicit FakeApp(std::shared_ptr<shell::StateRegistry> state = std::make_shared<shell::StateRegistry>());

  std::shared_ptr<CallLog> log() const { return log_; }

  // A window that exists from the start, as if the shell had made it.
  std::shared_ptr<FakeWindow> add_window(std::string label);
  std::shared_ptr<FakeWindow> window(std::string_view label) const;
  // The window is gone: lookups no longer find it (handles keep working).
  void close_window(std::string_view label);

  // Makes every creation fail, or only that of one label.
  bool fail_creation = false;
  std::set<std::string, std::less<>> fail_creation_of;
  bool fail_tray = false;

  Spawn spawn_mode = Spawn::Inline;
  // Runs the queued tasks (and those they spawn) on the calling thread;
  // answers how many ran.
  size_t run_queued();
  size_t queued() const { return queue_.size(); }

  std::optional<int> exit_code;
  std::optional<shell::TrayDescription> tray;
  // What tray_presence() answers: a tray host shows the icon unless a test
  // says otherwise.
  shell::TrayPresence presence = shell::TrayPresence::Shown;
  shell::RunEventHandler run_handler;

  FakeNotifications notification_service;
  FakeBadge badge_service;
  FakeUrlOpener opener;
  FakeDeepLinks deep_link_service;

  shell::WindowHandle get_window(std::string_view label) override;
  Result<shell::WindowHandle> create_window(shell::WindowDescription description) override;
  shell::NotificationService& notifications() override { return notification_service; }
  shell::BadgeService& badge() override { return badge_service; }
  shell::UrlOpener& url_opener() override { return opener; }
  shell::DeepLinkService& deep_links() override { return deep_link_service; }
  Status create_tray(shell::TrayDescription description) override;
  shell::TrayPresence tray_presence() override { return presence; }
  void spawn(std::function<void()> task) override;
  void exit(int code) override;
  int run(shell::RunEventHandler handler) override;

 private:
  mutable std::mutex windows_mutex_;
  std::map<std::string, std::shared_ptr<FakeWindow>, std::less<>> windows_;
  std::vector<std::function<void()>> queue_;
};

}  // namespace zelvo::testing
