#pragma once

// A native window holding exactly one web view, as the core sees it.
//
// Every method may be called from any thread. From a worker thread the call is
// carried out on the main thread, in the order sent, and the caller waits for
// its answer; on the main thread it runs at once. A handle outlives its
// window safely: once the window is gone every call answers an error.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "shell/geometry.h"
#include "url/url.h"

namespace zelvo::shell {

using Label = std::string;

class Window;

// Opaque engine data that a page's new-window request carries; a popup's web
// view must be created from it so that the opener relationship holds.
class WebViewConfiguration {
 public:
  virtual ~WebViewConfiguration() = default;
};

// Whether the user's own input (a click, a key) started a navigation, as the
// engine reports it. Script, redirects and refreshes that follow no input
// carry None.
enum class Activation : uint8_t { None, User };

// Which document started a navigation. Page: the window's own page (its
// top-level document, or a document of the same origin, which is as powerful
// as the page), or the shell itself. OtherDocument: anything else: a frame's
// own navigation or first load, a navigation that a document of another
// origin started, or one that the shell cannot attribute to the page.
enum class Initiator : uint8_t { Page, OtherDocument };

struct NewWindowRequest {
  url::URL target;
  std::optional<LogicalPosition> position;
  std::optional<LogicalSize> size;
  std::shared_ptr<WebViewConfiguration> configuration;
};

struct DownloadRequested {
  std::string source_url;
  std::string destination;  // the proposed absolute path
  // Who started the download, judged as for a navigation: the window's page
  // or another document (a frame of another site), on the user's input or not.
  Initiator initiator = Initiator::Page;
  Activation activation = Activation::None;
};

struct DownloadFinished {
  std::string source_url;
  std::optional<std::string> path;
  bool success = false;
  // Shows the saved file in the desktop's file manager (or its folder);
  // given with a successful download. May be kept and called later, on the
  // main thread.
  std::function<void()> show_in_folder = {};
};

using DownloadEvent = std::variant<DownloadRequested, DownloadFinished>;

// When a window asks about a navigation.
enum class NavigationStage : uint8_t {
  // Before the request goes out. With Initiator::Page the window's page
  // navigates itself; otherwise a frame navigates, or, less often, another
  // document navigates the whole window, which is asked about again at its
  // response.
  Request,
  // The response of a navigation of the window's page itself (never a
  // frame's) has arrived; refusing keeps the current page.
  PageResponse,
};

struct NavigationRequest {
  url::URL target;
  NavigationStage stage = NavigationStage::Request;
  Activation activation = Activation::None;
  Initiator initiator = Initiator::Page;
};

// Hooks run on the main thread.
using NavigationHook = std::function<bool(const NavigationRequest& request)>;  // true: allow
// Answers the new window, or nullptr to refuse the request.
using NewWindowHook = std::function<std::shared_ptr<Window>(NewWindowRequest request)>;
using DownloadHook = std::function<bool(Window& window, const DownloadEvent& event)>;
using TitleChangeHook = std::function<void(Window& window, const std::string& title)>;
// The devices that one request of a page asks for.
struct MediaDevices {
  bool camera = false;
  bool microphone = false;
  bool screen = false;  // a capture of the screen or of a window
};

// A request for the camera, the microphone or the screen, from the window's
// top-level document or from a frame inside it.
struct MediaRequest {
  url::URL page;           // the window's top-level page
  url::Origin requester;   // the origin of the document that asks
  MediaDevices devices;
};

// Whether the user may be asked to let `request.requester` use the devices
// in this window; false refuses the request without a question. The shell
// asks the user and keeps the answer for the run; a request whose document
// the shell cannot name is refused before the hook is asked. A window without
// this hook refuses every such request.
using MediaPermissionHook = std::function<bool(const MediaRequest& request)>;

enum class TitleBarStyle : uint8_t {
  Visible,  // the system's title bar
  // No title bar and no title text: the page reaches the top edge and the
  // window buttons float over it. Files dropped on the window reach the page
  // in either style; the shell never takes them.
  Overlay,
};

// The site a window is made for, as the window names it to the user (on the
// page it shows when a page of that site cannot be loaded).
struct WindowSite {
  url::Origin origin;
  std::string name;  // a masculine noun phrase: "painel da Zelvo"
};

struct WindowDescription {
  Label label;
  std::string url;  // the first page, loaded as an external address
  std::string title;
  // The window's title names the origin of the page it shows, after the
  // title set for it ("Relatório — https://site"; the title above while the
  // page has none), and follows the page to every origin it goes to: for a
  // window that may show a page of any site (a popup), so that no page can
  // pass its window off as another, the application's own included. The
  // title set for the window is then the page's, shortened and cleaned as
  // needed to leave the origin in sight.
  bool title_names_origin = false;
  std::optional<WindowSite> site;
  std::optional<LogicalSize> inner_size;
  std::optional<LogicalSize> min_inner_size;
  std::optional<LogicalPosition> position;
  // Run in the top-level document only, at document start, in this order.
  std::vector<std::string> initialization_scripts;
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
  // The desktop window's keyboard shortcuts: quit, close, reload and zoom
  // (shell/window_shortcuts.h).
  bool keyboard_shortcuts = false;
  // Where the close, minimize and zoom buttons sit over an overlay title
  // bar's page; the shell's own place when not given.
  std::optional<LogicalPosition> window_buttons_position;
  std::shared_ptr<WebViewConfiguration> configuration;
  NavigationHook on_navigation;
  NewWindowHook on_new_window;
  DownloadHook on_download;
  TitleChangeHook on_title_change;
  MediaPermissionHook on_media_permission;
};

class Window {
 public:
  virtual ~Window() = default;

  virtual const Label& label() const = 0;

  virtual Result<bool> is_visible() = 0;
  virtual Result<bool> is_minimized() = 0;
  virtual Result<bool> is_maximized() = 0;
  // Answers an error where the desktop session does not tell applications
  // where their windows are (Wayland); set_position fails there too, and the
  // compositor places the window.
  virtual Result<PhysicalPosition> outer_position() = 0;
  virtual Result<PhysicalSize> inner_size() = 0;

  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status set_focus() = 0;
  virtual Status unminimize() = 0;
  // Iconifies the window: it stays on the desktop's task list, from where the
  // user (or unminimize) brings it back.
  virtual Status minimize() = 0;
  virtual Status maximize() = 0;
  virtual Status unmaximize() = 0;
  virtual Status set_position(PhysicalPosition position) = 0;
  virtual Status set_inner_size(PhysicalSize size) = 0;
  virtual Status set_title(std::string_view title) = 0;

  virtual Status show_webview() = 0;
  virtual Status hide_webview() = 0;
  virtual Status navigate(const url::URL& url) = 0;
};

using WindowHandle = std::shared_ptr<Window>;

}  // namespace zelvo::shell
