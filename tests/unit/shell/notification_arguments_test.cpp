/*
 * Checks how a notification's texts and origin become the arguments sent to the desktop's
 * notification server. Texts are first repaired into valid UTF-8 without NUL; the body is then
 * escaped, but only when the server's capabilities say that it renders markup. The last test puts
 * these steps together and compares the whole argument set, including the icon, the click action
 * and the hints. The earlier ones cover each step alone with tables of named cases.
 */
#include "shell/desktop/notification_arguments.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zelvo::shell {

// Declared in the namespace of the type, outside the anonymous one, so that GoogleTest finds it by
// argument-dependent lookup. Texts go through PrintToString, which quotes them and makes control
// and invalid bytes visible in a failure.
void PrintTo(const NotificationArguments& arguments, std::ostream* out) {
  *out << "{app_name " << ::testing::PrintToString(arguments.app_name) << ", replaces_id " << arguments.replaces_id
       << ", app_icon " << ::testing::PrintToString(arguments.app_icon) << ", summary "
       << ::testing::PrintToString(arguments.summary) << ", body " << ::testing::PrintToString(arguments.body)
       << ", actions " << ::testing::PrintToString(arguments.actions) << ", hints "
       << ::testing::PrintToString(arguments.hints) << ", expire_timeout " << arguments.expire_timeout << "}";
}

namespace {

using Hints = std::vector<std::pair<std::string, std::string>>;

TEST(NotificationArgumentsTest, TextsBecomeValidUtf8WithoutNul) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // Each byte that cannot be part of a valid character becomes its own U+FFFD, so the three bytes
  // of the surrogate give three. Some literals are split, as in "ab\x80" "cd", because a hex
  // escape would otherwise swallow the letters that follow. The NUL rows give a length, since a
  // plain literal would end at the NUL.
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"ASCII with blanks at the ends", "  título\n", "  título\n"},
      {"characters outside the BMP", "😀🎉 ação ✓", "😀🎉 ação ✓"},
      {"a stray continuation byte", "ab\x80" "cd", "ab\uFFFD" "cd"},
      {"a truncated sequence at the end", "fim\xC3", "fim\uFFFD"},
      {"a truncated three-byte sequence: one U+FFFD a byte", "x\xE2\x82", "x\uFFFD\uFFFD"},
      {"an overlong encoding", "\xC0\xAF", "\uFFFD\uFFFD"},
      {"a byte that never starts a sequence", "\xFF", "\uFFFD"},
      {"a surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"a NUL byte", std::string("a\0b", 3), "a\uFFFD" "b"},
      {"only a NUL byte", std::string("\0", 1), "\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(bus_text(c.text), c.expected) << c.name;
}

TEST(NotificationArgumentsTest, MarkupCharactersAndControlsAreEscaped) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // C1 controls have to be recognised as characters, not bytes: U+0080 is C2 80 in UTF-8 and is
  // escaped, while U+00C0 is C3 80 and must stay whole. Each source character is escaped once, so
  // the ampersand in "&amp;" becomes "&amp;amp;" and the ampersands that escaping adds are not
  // escaped again.
  const std::vector<Case> cases = {
      {"tags and ampersand", "<b>Oi</b> & <a href=\"x\">link</a>",
       "&lt;b&gt;Oi&lt;/b&gt; &amp; &lt;a href=&quot;x&quot;&gt;link&lt;/a&gt;"},
      {"an apostrophe", "it's", "it&apos;s"},
      {"an entity is escaped, not decoded", "&amp; &lt;", "&amp;amp; &amp;lt;"},
      {"plain text unchanged", "só texto 😀", "só texto 😀"},
      {"tab, line feed and carriage return stay", "a\tb\nc\rd", "a\tb\nc\rd"},
      {"C0 controls", "\x01\x08\x0B\x0C\x0E\x1B\x1F", "&#x1;&#x8;&#xb;&#xc;&#xe;&#x1b;&#x1f;"},
      {"DEL", "\x7F", "&#x7f;"},
      {"C1 controls", "\u0080\u0084\u0086\u009F", "&#x80;&#x84;&#x86;&#x9f;"},
      {"NEL stays", "\u0085", "\u0085"},
      {"the letters after the C1 block stay", "\u00A0\u00BF\u00C0", "\u00A0\u00BF\u00C0"},
  };
  for (const auto& c : cases) EXPECT_EQ(escaped_markup(c.text), c.expected) << c.name;
}

TEST(NotificationArgumentsTest, TheServersCapabilitiesSayWhetherItRendersMarkup) {
  struct Case {
    std::vector<std::string> capabilities;
    BodyFormat expected;
  };
  // Only a whole, case-sensitive match of "body-markup" counts, and without it plain text is
  // chosen, so a server that says nothing gets unescaped text.
  const std::vector<Case> cases = {
      {{}, BodyFormat::PlainText},
      {{"body", "actions", "persistence"}, BodyFormat::PlainText},
      {{"body-markup"}, BodyFormat::Markup},
      {{"actions", "body", "body-markup", "icon-static"}, BodyFormat::Markup},
      {{"Body-Markup"}, BodyFormat::PlainText},
      {{"body-markup-x", "x-body-markup"}, BodyFormat::PlainText},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(body_format_from_capabilities(c.capabilities), c.expected)
        << ::testing::PrintToString(c.capabilities);
  }
}

TEST(NotificationArgumentsTest, NotifyArgumentsNameTheApplicationAndCarryTheClick) {
  // The two origins differ only in how they give the icon: a name ends up in app_icon, while a
  // file address leaves app_icon empty and travels as the "image-path" hint.
  const NotificationOrigin installed = {.desktop_entry = "br.com.zelvo.desktop", .icon_name = "br.com.zelvo.desktop"};
  const NotificationOrigin build_tree = {.desktop_entry = "br.com.zelvo.desktop",
                                         .icon_uri = "file:///opt/zelvo/share/icons/zelvo.png"};
  struct Case {
    const char* name;
    NotificationText text;
    Clickable clickable;
    BodyFormat format;
    std::string app_name;
    NotificationOrigin origin;
    NotificationArguments expected;
  };
  const std::vector<Case> cases = {
      {"nothing to say about the origin: no icon, no hints",
       {"Título", " corpo\n"}, Clickable::No, BodyFormat::PlainText, "Zelvo", {},
       {.app_name = "Zelvo", .summary = "Título", .body = " corpo\n"}},
      {"installed: the icon by its name",
       {"t", "b"}, Clickable::No, BodyFormat::PlainText, "Zelvo", installed,
       {.app_name = "Zelvo", .app_icon = "br.com.zelvo.desktop", .summary = "t", .body = "b",
        .hints = Hints{{"desktop-entry", "br.com.zelvo.desktop"}}}},
      {"run from the build tree: the icon by its file",
       {"t", "b"}, Clickable::No, BodyFormat::PlainText, "Zelvo", build_tree,
       {.app_name = "Zelvo", .summary = "t", .body = "b",
        .hints = Hints{{"desktop-entry", "br.com.zelvo.desktop"},
                       {"image-path", "file:///opt/zelvo/share/icons/zelvo.png"}}}},
      {"a click: only the default action",
       {"t", "b"}, Clickable::Yes, BodyFormat::PlainText, "Zelvo", {},
       {.app_name = "Zelvo", .summary = "t", .body = "b", .actions = {"default", "Mostrar"}}},
      {"a markup server: the body escaped, the title as written",
       {"<b>título</b>", "<b>Oi</b> & mais"}, Clickable::No, BodyFormat::Markup, "Zelvo", {},
       {.app_name = "Zelvo", .summary = "<b>título</b>", .body = "&lt;b&gt;Oi&lt;/b&gt; &amp; mais"}},
      {"a plain server: markup characters stay",
       {"Nova <mensagem> & mais", "<b>Oi</b> & \"tchau\" 'x'"}, Clickable::No, BodyFormat::PlainText, "Zelvo", {},
       {.app_name = "Zelvo", .summary = "Nova <mensagem> & mais", .body = "<b>Oi</b> & \"tchau\" 'x'"}},
      {"bad UTF-8 is repaired before it is escaped",
       {"ab\x80", "<\xFF>"}, Clickable::No, BodyFormat::Markup, "Zel\xC3vo", {},
       {.app_name = "Zel\uFFFDvo", .summary = "ab\uFFFD", .body = "&lt;\uFFFD&gt;"}},
      {"empty texts are sent as empty texts",
       {"", ""}, Clickable::No, BodyFormat::Markup, "", {},
       {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(notification_arguments(c.text, c.clickable, c.format, c.app_name, c.origin), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace zelvo::shell
