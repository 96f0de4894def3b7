// The portable text rules that the notification and badge services use stand
// in for GLib's own functions, which the backend called before: over many
// byte strings, they must agree with GLib exactly.

#include <glib.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "shell/desktop/bus_object_path.h"
#include "shell/desktop/launcher_entry.h"
#include "shell/desktop/notification_arguments.h"
#include "shell/gtk/glib/handle.h"

namespace zelvo::shell::gtk {
namespace {

// Byte strings built from the bytes where UTF-8 and markup go wrong: lead
// bytes of every length, continuation bytes at the edges of their ranges,
// bytes that never occur, controls, NUL and the markup characters.
std::vector<std::string> awkward_strings() {
  static constexpr unsigned char kBytes[] = {0x00, 0x01, 0x09, 0x0A, 0x0D, 0x1B, 0x1F, ' ',  'a',  '.',  '-',
                                             '_',  '/',  '<',  '>',  '&',  '\'', '"',  0x7F, 0x80, 0x85, 0x8F,
                                             0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xDF, 0xE0, 0xE2,
                                             0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xF8, 0xFE, 0xFF};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<size_t> length(0, 12);
  std::uniform_int_distribution<size_t> pick(0, sizeof kBytes - 1);
  std::vector<std::string> strings;
  for (int i = 0; i < 20000; ++i) {
    std::string text(length(random), '\0');
    for (char& c : text) c = static_cast<char>(kBytes[pick(random)]);
    strings.push_back(std::move(text));
  }
  return strings;
}

std::string printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
  return out;
}

TEST(PortableRulesMatchGLib, BusTextIsWhatUtf8MakeValidGives) {
  for (const std::string& text : awkward_strings()) {
    GCharPtr expected(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    ASSERT_EQ(bus_text(text), expected.str()) << printable(text);
  }
}

TEST(PortableRulesMatchGLib, EscapedMarkupIsWhatMarkupEscapeTextGives) {
  for (const std::string& text : awkward_strings()) {
    const std::string valid = bus_text(text);
    GCharPtr expected(g_markup_escape_text(valid.data(), static_cast<gssize>(valid.size())));
    ASSERT_EQ(escaped_markup(valid), expected.str()) << printable(valid);
  }
}

TEST(PortableRulesMatchGLib, EveryObjectPathIsValid) {
  for (const std::string& text : awkward_strings()) {
    ASSERT_TRUE(g_variant_is_object_path(bus_object_path(text).c_str())) << printable(text);
    ASSERT_TRUE(g_variant_is_object_path(launcher_entry_object_path(text).c_str())) << printable(text);
  }
}

}  // namespace
}  // namespace zelvo::shell::gtk
