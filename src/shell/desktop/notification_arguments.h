#pragma once

// What one freedesktop notification says to the notification server, as
// plain data: the arguments of its Notify call. The backend only turns them
// into the bus's own types.
//
// Every text goes out as valid UTF-8 (bus strings must be): each byte that is
// not part of a valid sequence, and each NUL, becomes U+FFFD, so the rest of
// the text still reaches the user unchanged. A server that renders markup in
// the body gets the body escaped, so the page's text shows as it was written.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvo::shell {

// Where the notifications come from, as the server learns it.
struct NotificationOrigin {
  // The "desktop-entry" hint: the desktop entry's id without ".desktop".
  std::string desktop_entry = {};
  // The app_icon argument: the icon's name in the icon theme, when the
  // application is installed there.
  std::string icon_name = {};
  // The "image-path" hint, a file:// URI: the icon's file, for an application
  // whose icon the theme does not know (one run from where it was built).
  std::string icon_uri = {};
};

// How the server shows a body: as it is, or as markup that it renders (the
// server lists "body-markup" among its capabilities).
enum class BodyFormat : uint8_t { PlainText, Markup };

BodyFormat body_format_from_capabilities(const std::vector<std::string>& capabilities);

// Whether a click on the notification's body does something.
enum class Clickable : uint8_t { No, Yes };

// The action that servers run on a click on the notification's body; its
// ActionInvoked signal names this key.
inline constexpr std::string_view kDefaultNotificationAction = "default";

struct NotificationArguments {
  std::string app_name = {};
  uint32_t replaces_id = 0;
  std::string app_icon = {};
  std::string summary = {};
  std::string body = {};
  // Pairs of action key and label, in order.
  std::vector<std::string> actions = {};
  // String-valued hints, by name, in order.
  std::vector<std::pair<std::string, std::string>> hints = {};
  // -1: the server decides how long the notification stays.
  int32_t expire_timeout = -1;

  bool operator==(const NotificationArguments&) const = default;
};

struct NotificationText {
  std::string_view title;
  std::string_view body;
};

// The Notify arguments of one notification from `app_name`, with `origin`'s
// empty fields left out.
NotificationArguments notification_arguments(NotificationText text, Clickable clickable, BodyFormat format,
                                             std::string_view app_name, const NotificationOrigin& origin);

// `text` as a bus string: valid UTF-8 without NUL bytes.
std::string bus_text(std::string_view text);

// `text` (valid UTF-8) with the characters that markup gives a meaning to
// written as entities, and the control characters that markup may not hold
// as character references.
std::string escaped_markup(std::string_view text);

}  // namespace zelvo::shell
