#pragma once

// A later launch of the application hands itself to the running copy before
// it loads anything heavy. GApplication forwards a later launch too, but only
// from g_application_run(), after GTK has opened the display and the engine
// and the GL stack have started; this does the same forwarding first thing in
// main(), with nothing but GIO: the running copy's GApplication receives the
// same org.freedesktop.Application call (Activate without arguments, Open
// with the arguments as URIs) and the same platform data, so its `activate`
// and `open` handlers run exactly as before.
//
// Whenever forwarding cannot be done here (no session bus, no running copy,
// an argument that GApplication's own option parser must see), the launch
// goes on as a normal start, where GApplication decides as it always did.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::shell::gtk {

// What a later launch asks of the running copy.
struct LaunchRequest {
  enum class Method { Activate, Open };

  Method method = Method::Activate;
  std::vector<std::string> uris;  // for Open, in the order given
  // Platform data: the working directory (sent as a byte string, as
  // GApplication sends it) and the tokens that let the running copy raise
  // its window past focus-stealing prevention.
  std::string cwd;
  std::optional<std::string> desktop_startup_id;  // X11 startup notification
  std::optional<std::string> activation_token;    // Wayland xdg-activation
};

// The tokens a launcher hands to the process it starts, as the environment
// holds them.
struct LaunchTokens {
  std::optional<std::string> desktop_startup_id = std::nullopt;  // DESKTOP_STARTUP_ID
  std::optional<std::string> activation_token = std::nullopt;    // XDG_ACTIVATION_TOKEN
};

// The request for a launch with these arguments (without the program name),
// or nothing when an argument looks like an option: those are left to
// GApplication's command-line parser (--help, GTK's options, errors for
// unknown ones). Arguments become URIs the way GApplication turns them into
// files: URIs stay as they are, paths are resolved against `cwd`.
std::optional<LaunchRequest> make_launch_request(const std::vector<std::string>& arguments, const std::string& cwd,
                                                 const LaunchTokens& tokens);

// The object path at which GApplication exports an application id:
// "br.com.zelvo.desktop" → "/br/com/zelvo/desktop".
std::string application_object_path(std::string_view application_id);

enum class LaunchOutcome {
  Forwarded,  // the running copy took the launch: end this process with 0
  StartHere,  // no running copy took it: start normally
};

// Sends this launch to the running copy that owns `application_id` on the
// session bus, and waits for its answer.
LaunchOutcome forward_to_running_copy(std::string_view application_id, int argc, char** argv);

// The token for a launch that starts here, where GTK reads it. GTK 3 takes a
// launcher's token only from DESKTOP_STARTUP_ID, the name GLib 2.74 gives it;
// launchers of newer GLib, and Plasma's, hand it over as XDG_ACTIVATION_TOKEN
// only, and the first window would then open without it (Plasma lets it
// demand attention instead of coming forward). Moves it to the name GTK
// reads, and out of the environment that the programs the application starts
// inherit, as GTK does with its own. Call while the process has one thread.
void adopt_launch_token();

}  // namespace zelvo::shell::gtk
