#pragma once

// The desktop facilities that the shell offers next to windows. Each is a
// small interface; the backend supplies the implementation.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "shell/badge.h"

namespace zelvo::shell {

class App;

struct Notification {
  std::string title;
  std::string body;
  // Run on the main thread when the user clicks the notification (its
  // default action); without it a click does nothing.
  std::function<void()> on_click = {};
};

class NotificationService {
 public:
  virtual ~NotificationService() = default;
  // Hands the notification to the desktop. `done` runs once, on the main
  // thread, when the service has accepted it or failed (or gave no answer in
  // time); the window stays responsive meanwhile.
  virtual void show(Notification notification, std::function<void(Status)> done) = 0;
};

// The application icon's badge. It belongs to the application, not to a
// window: the desktop shows one badge on the application's icon.
class BadgeService {
 public:
  virtual ~BadgeService() = default;
  // Shows `badge` on the application icon. From any thread; the answer says
  // whether the desktop took it.
  virtual Status set(Badge badge) = 0;
};

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Opens the URL with the system's default handler for `source`, the label
  // of the window it comes from (empty for the application's own requests).
  // Returns at once; `done` runs once, on the main thread, when the system
  // has taken the URL or failed to. The error carries the opener's own text.
  // Each source may launch only a few URLs in a short time; the excess is
  // refused without being launched.
  virtual void open(std::string url, std::string_view source, std::function<void(Status)> done) = 0;
};

using LinkList = std::vector<std::string>;

class DeepLinkService {
 public:
  virtual ~DeepLinkService() = default;
  // The links with which the application was launched, if any.
  virtual Result<std::optional<LinkList>> current_links() = 0;
  // Called on the main thread for every later open request.
  virtual void on_open_urls(std::function<void(const LinkList& links)> listener) = 0;
};

struct TrayMenuItem {
  std::string id;
  std::string text;
  bool enabled = true;
};

// Whether the desktop shows the application's tray icon: a StatusNotifier
// host (or the platform's menu bar) has it, or there is none and the icon is
// nowhere to be seen.
enum class TrayPresence : uint8_t { Shown, NoHost };

struct TrayDescription {
  std::string id;
  std::string tooltip;
  std::vector<TrayMenuItem> menu;
  std::string_view png;  // the icon image, PNG bytes
  // Only the image's alpha counts: it is the icon's shape, drawn in the
  // colour that suits the desktop's panel (a template image on macOS).
  bool shape_only = false;
  std::function<void(App& app, const std::string& item_id)> on_menu_event;
};

struct WindowStateOptions {
  std::string file_name;
  // Only windows whose label passes the filter are restored and saved.
  std::function<bool(std::string_view label)> filter;
};

// A later launch of the application reached the running copy. What it
// carried besides (the links of a deep-link launch) goes to the deep-link
// service.
using SecondLaunchCallback = std::function<void(App& app)>;

}  // namespace zelvo::shell
