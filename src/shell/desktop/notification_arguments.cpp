#include "shell/desktop/notification_arguments.h"

#include <algorithm>

#include "url/utf8.h"

namespace zelvo::shell {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD
// Shown only by servers that draw the default action as a button.
constexpr std::string_view kDefaultActionLabel = "Mostrar";

// The control characters that go as character references, as GLib's markup
// escaping writes them: markup parsers refuse most of them as raw text. Tab,
// line feed, carriage return and NEL stay as they are.
bool is_markup_control(uint32_t code_point) {
  return (code_point >= 0x01 && code_point <= 0x08) || code_point == 0x0B || code_point == 0x0C ||
         (code_point >= 0x0E && code_point <= 0x1F) || (code_point >= 0x7F && code_point <= 0x84) ||
         (code_point >= 0x86 && code_point <= 0x9F);
}

std::string_view markup_entity(unsigned char byte) {
  switch (byte) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '\'': return "&apos;";
    case '"': return "&quot;";
    default: return {};
  }
}

}  // namespace

BodyFormat body_format_from_capabilities(const std::vector<std::string>& capabilities) {
  const bool markup = std::find(capabilities.begin(), capabilities.end(), "body-markup") != capabilities.end();
  return markup ? BodyFormat::Markup : BodyFormat::PlainText;
}

std::string bus_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t length = text[i] == '\0' ? 0 : url::valid_sequence_length(text, i);
    if (length == 0) {
      out += kReplacementCharacter;
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

std::string escaped_markup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (auto entity = markup_entity(byte); !entity.empty()) {
      out += entity;
      ++i;
      continue;
    }
    // Only ASCII and U+0080 to U+00BF (C2 followed by the code point's own
    // byte) hold control characters; any other sequence is copied as it is.
    uint32_t code_point = byte;
    size_t length = 1;
    if (byte == 0xC2 && i + 1 < text.size()) {
      code_point = static_cast<unsigned char>(text[i + 1]);
      length = 2;
    } else if (byte >= 0x80) {
      code_point = 0;
    }
    if (is_markup_control(code_point)) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "&#x";
      if (code_point >= 0x10) out += kHex[code_point >> 4];
      out += kHex[code_point & 0xF];
      out += ';';
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

NotificationArguments notification_arguments(NotificationText text, Clickable clickable, BodyFormat format,
                                             std::string_view app_name, const NotificationOrigin& origin) {
  NotificationArguments arguments;
  arguments.app_name = bus_text(app_name);
  arguments.app_icon = bus_text(origin.icon_name);
  arguments.summary = bus_text(text.title);
  arguments.body = bus_text(text.body);
  // A server that renders markup would show "<b>x</b>" as a bold x, or drop a
  // text with a stray "&".
  if (format == BodyFormat::Markup) arguments.body = escaped_markup(arguments.body);
  if (clickable == Clickable::Yes) {
    arguments.actions = {std::string(kDefaultNotificationAction), std::string(kDefaultActionLabel)};
  }
  // The desktop entry lets the desktop show the application's name and icon
  // (and group its notifications); the icon goes by name where the icon theme
  // knows it, else by its file.
  if (!origin.desktop_entry.empty()) arguments.hints.emplace_back("desktop-entry", bus_text(origin.desktop_entry));
  if (!origin.icon_uri.empty()) arguments.hints.emplace_back("image-path", bus_text(origin.icon_uri));
  return arguments;
}

}  // namespace zelvo::shell
