#pragma once

#include <functional>
#include <variant>

namespace zelvo::shell {

class App;
class Window;

// Window events, delivered on the main thread to the one global listener.
struct WindowResized {};
struct WindowMoved {};
struct WindowFocusChanged {
  bool gained = false;
};
struct WindowCloseRequested {
  // Keeps the window open; the listener decides what happens instead.
  std::function<void()> prevent;
};
struct WindowDestroyed {};

using WindowEvent =
    std::variant<WindowResized, WindowMoved, WindowFocusChanged, WindowCloseRequested, WindowDestroyed>;

using WindowEventListener = std::function<void(App& app, Window& window, const WindowEvent& event)>;

// Run events of the application as a whole.
enum class RunEvent {
  Ready,          // the loop runs; the set-up step has finished
  Reopen,         // the user activates the running application again
  TrayHidden,     // the desktop stopped showing the tray icon it showed
  ExitRequested,  // an exit was asked for; never vetoed
  Exit,           // the loop has ended
};

using RunEventHandler = std::function<void(App& app, RunEvent event)>;

}  // namespace zelvo::shell
