/*
 * Records shell operations in one shared CallLog and then changes plain fields or returns an
 * error. FakeApp creates the log and hands the same one to its services and to the windows it
 * adds, so lines from different objects form one sequence. Window operations go through call(),
 * which writes the line and decides on failure; a command touches its field only after that check,
 * so a failed one leaves the state as it was. Callbacks and tasks either run inside the call that
 * brings them or wait for answer_pending() or run_queued().
 */
#include "fake_shell.h"

#include <utility>
#include <variant>

namespace zelvo::testing {

void CallLog::add(std::string line, Kind kind) {
  std::lock_guard lock(mutex_);
  lines_.push_back({std::move(line), kind});
}

// Takes no lock: the callers already hold mutex_, which is not recursive.
std::vector<std::string> CallLog::texts(const std::vector<Line>& lines, bool commands_only) {
  std::vector<std::string> result;
  for (const auto& line : lines) {
    if (!commands_only || line.kind == Kind::Command) result.push_back(line.text);
  }
  return result;
}

std::vector<std::string> CallLog::lines() const {
  std::lock_guard lock(mutex_);
  return texts(lines_, false);
}

std::vector<std::string> CallLog::commands() const {
  std::lock_guard lock(mutex_);
  return texts(lines_, true);
}

std::vector<std::string> CallLog::take() {
  std::lock_guard lock(mutex_);
  std::vector<Line> recent(lines_.begin() + static_cast<std::ptrdiff_t>(taken_), lines_.end());
  taken_ = lines_.size();
  return texts(recent, false);
}

// Shares taken_ with take() and moves it past queries too, so a query skipped here does not turn
// up in a later take().
std::vector<std::string> CallLog::take_commands() {
  std::lock_guard lock(mutex_);
  std::vector<Line> recent(lines_.begin() + static_cast<std::ptrdiff_t>(taken_), lines_.end());
  taken_ = lines_.size();
  return texts(recent, true);
}

void CallLog::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
  // Must be reset along with the lines, or the next take() would start beyond the end of the
  // vector.
  taken_ = 0;
}

FakeWindow::FakeWindow(std::string label, std::shared_ptr<CallLog> log)
    : label_(std::move(label)), log_(std::move(log)) {}

// Builds lines such as "main: set_position 10,20 (fails)". The "?" goes on last, so a failing
// query reads "main: is_visible (fails)?".
bool FakeWindow::call(std::string_view operation, std::string_view detail, bool query) {
  // fail_all_ wins over the set, so succeed() does not undo fail_everything().
  const bool fails = fail_all_ || failing_.contains(operation);
  std::string line = label_ + ": " + std::string(operation);
  if (!detail.empty()) line += " " + std::string(detail);
  if (fails) line += " (fails)";
  if (query) line += "?";
  log_->add(std::move(line), query ? CallLog::Kind::Query : CallLog::Kind::Command);
  return fails;
}

Error FakeWindow::failure(std::string_view operation) const {
  return make_error("window `" + label_ + "`: " + std::string(operation) + " failed");
}

Result<bool> FakeWindow::is_visible() {
  if (call("is_visible", "", true)) return failure("is_visible");
  return visible;
}
Result<bool> FakeWindow::is_minimized() {
  if (call("is_minimized", "", true)) return failure("is_minimized");
  return minimized;
}
Result<bool> FakeWindow::is_maximized() {
  if (call("is_maximized", "", true)) return failure("is_maximized");
  return maximized;
}
Result<shell::PhysicalPosition> FakeWindow::outer_position() {
  if (call("outer_position", "", true)) return failure("outer_position");
  return position;
}
Result<shell::PhysicalSize> FakeWindow::inner_size() {
  if (call("inner_size", "", true)) return failure("inner_size");
  return size;
}

Status FakeWindow::show() {
  if (call("show", "", false)) return failure("show");
  // Leaves minimized alone: the two flags are independent, and a shown window can still answer
  // that it is minimized.
  visible = true;
  return {};
}
Status FakeWindow::hide() {
  if (call("hide", "", false)) return failure("hide");
  visible = false;
  return {};
}
Status FakeWindow::set_focus() {
  // No field holds the focus, so a successful call can be seen only in the log.
  if (call("set_focus", "", false)) return failure("set_focus");
  return {};
}
Status FakeWindow::unminimize() {
  if (call("unminimize", "", false)) return failure("unminimize");
  minimized = false;
  return {};
}
Status FakeWindow::minimize() {
  if (call("minimize", "", false)) return failure("minimize");
  minimized = true;
  return {};
}
Status FakeWindow::maximize() {
  if (call("maximize", "", false)) return failure("maximize");
  maximized = true;
  return {};
}
Status FakeWindow::unmaximize() {
  if (call("unmaximize", "", false)) return failure("unmaximize");
  maximized = false;
  return {};
}
Status FakeWindow::set_position(shell::PhysicalPosition new_position) {
  if (call("set_position", std::to_string(new_position.x) + "," + std::to_string(new_position.y), false)) {
    return failure("set_position");
  }
  position = new_position;
  return {};
}
Status FakeWindow::set_inner_size(shell::PhysicalSize new_size) {
  if (call("set_inner_size", std::to_string(new_size.width) + "x" + std::to_string(new_size.height), false)) {
    return failure("set_inner_size");
  }
  size = new_size;
  return {};
}
Status FakeWindow::set_title(std::string_view new_title) {
  if (call("set_title", new_title, false)) return failure("set_title");
  title = std::string(new_title);
  return {};
}
Status FakeWindow::show_webview() {
  if (call("show_webview", "", false)) return failure("show_webview");
  webview_visible = true;
  return {};
}
Status FakeWindow::hide_webview() {
  if (call("hide_webview", "", false)) return failure("hide_webview");
  webview_visible = false;
  return {};
}
Status FakeWindow::navigate(const url::URL& url) {
  if (call("navigate", url.href(), false)) return failure("navigate");
  current_url = url.href();
  return {};
}
Status FakeBadge::set(shell::Badge badge) {
  // "none" stays for any alternative other than a count or a mark.
  std::string shown = "none";
  if (const auto* count = std::get_if<shell::BadgeCount>(&badge)) shown = "count " + std::to_string(count->count);
  if (std::holds_alternative<shell::BadgeMark>(badge)) shown = "mark";
  log_->add("badge: " + shown + (failure_text ? " (fails)" : ""));
  if (failure_text) return make_error(*failure_text);
  return {};
}

void FakeNotifications::show(shell::Notification notification, std::function<void(Status)> done) {
  // Title and body are read here because the next line moves the notification away. It lands in
  // shown even when result is an error.
  log_->add("notifications: show \"" + notification.title + "\" \"" + notification.body + "\"");
  shown.push_back(std::move(notification));
  if (answer == Answer::AtOnce) {
    if (done) done(result);
  } else {
    // An empty callback is queued as well and counts in pending(); answer_pending() skips it.
    pending_.push_back(std::move(done));
  }
}

void FakeNotifications::answer_pending(const Status& status) {
  // Emptying pending_ first lets a callback call show() again: its new entry joins a fresh list
  // and waits for the next answer_pending() instead of changing the vector being looped over.
  auto waiting = std::exchange(pending_, {});
  for (auto& done : waiting) {
    if (done) done(status);
  }
}

void FakeUrlOpener::open(std::string url, std::string_view source, std::function<void(Status)> done) {
  log_->add("opener: open " + url + (failure_text ? " (fails)" : ""));
  sources.emplace_back(source);
  Status status;
  if (failure_text) {
    status = make_error(*failure_text);
  } else {
    // Only successful opens are kept here, so opened can be shorter than sources.
    opened.push_back(std::move(url));
  }
  if (done) done(std::move(status));
}

Result<std::optional<shell::LinkList>> FakeDeepLinks::current_links() {
  log_->add("deep_links: current_links?", CallLog::Kind::Query);
  return launch_links;
}

void FakeDeepLinks::on_open_urls(std::function<void(const shell::LinkList& links)> listener) {
  log_->add("deep_links: on_open_urls");
  // There is one slot, so a later registration replaces the earlier listener.
  listener_ = std::move(listener);
}

void FakeDeepLinks::deliver(const shell::LinkList& links) {
  if (listener_) listener_(links);
}

FakeApp::FakeApp(std::shared_ptr<shell::StateRegistry> state)
    : shell::App(std::move(state)), notification_service(log_), badge_service(log_), opener(log_), deep_link_service(log_) {}

std::shared_ptr<FakeWindow> FakeApp::add_window(std::string label) {
  auto window = std::make_shared<FakeWindow>(label, log_);
  std::lock_guard lock(windows_mutex_);
  // Reusing a label replaces the map entry; the earlier window lives on while someone holds a
  // handle to it.
  windows_[std::move(label)] = window;
  return window;
}

std::shared_ptr<FakeWindow> FakeApp::window(std::string_view label) const {
  std::lock_guard lock(windows_mutex_);
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second;
}

void FakeApp::close_window(std::string_view label) {
  std::lock_guard lock(windows_mutex_);
  if (auto found = windows_.find(label); found != windows_.end()) windows_.erase(found);
}

shell::WindowHandle FakeApp::get_window(std::string_view label) {
  log_->add("app: get_window " + std::string(label) + "?", CallLog::Kind::Query);
  // window() writes no line itself, so tests can look windows up without adding to the log.
  return window(label);
}

Result<shell::WindowHandle> FakeApp::create_window(shell::WindowDescription description) {
  const std::string label = description.label;
  // A label in use fails even when no failure was requested, and its message takes precedence.
  const bool in_use = window(label) != nullptr;
  const bool fails = fail_creation || fail_creation_of.contains(label) || in_use;
  log_->add("app: create_window " + label + " " + description.url + (fails ? " (fails)" : ""));
  if (fails) {
    return make_error(in_use ? "a window labelled `" + label + "` already exists"
                             : "window `" + label + "` could not be created");
  }
  auto created = add_window(label);
  // Set directly rather than through set_title() and navigate(), which would add log lines. The
  // description is moved last because its title and url are read first.
  created->title = description.title;
  created->current_url = description.url;
  created->description = std::move(description);
  return shell::WindowHandle(created);
}

Status FakeApp::create_tray(shell::TrayDescription description) {
  log_->add("app: create_tray " + description.id + (fail_tray ? " (fails)" : ""));
  if (fail_tray) return make_error("tray `" + description.id + "` could not be created");
  tray = std::move(description);
  return {};
}

void FakeApp::spawn(std::function<void()> task) {
  // Logged before the task runs, so an inline task's own lines follow this one.
  log_->add(spawn_mode == Spawn::Inline ? "app: spawn" : "app: spawn (queued)");
  if (spawn_mode == Spawn::Inline) {
    task();
  } else {
    queue_.push_back(std::move(task));
  }
}

size_t FakeApp::run_queued() {
  size_t ran = 0;
  // Checked again after each task, so tasks queued meanwhile run too: with A and B waiting and A
  // queueing C, the order is A, B, C and the answer is 3.
  while (!queue_.empty()) {
    // Taken out of the queue before it runs, because the task may call spawn() and reallocate
    // queue_.
    auto task = std::move(queue_.front());
    queue_.erase(queue_.begin());
    task();
    ++ran;
  }
  return ran;
}

void FakeApp::exit(int code) {
  log_->add("app: exit " + std::to_string(code));
  // Only records the code and returns to the caller; a later call overwrites it.
  exit_code = code;
}

// Returns at once without calling the handler, which is kept for the test to invoke. The result is
// 0 unless exit() came earlier.
int FakeApp::run(shell::RunEventHandler handler) {
  log_->add("app: run");
  run_handler = std::move(handler);
  return exit_code.value_or(0);
}

}  // namespace zelvo::testing
