// The tray icon follows the desktop's colour scheme, as a stand-in desktop
// portal reports it: light artwork while the desktop prefers dark, dark
// artwork while it prefers light, unchanged for a value nobody knows.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fake_shell.h"
#include "peer_process.h"
#include "shell/gtk/desktop/color_scheme_watch.h"
#include "shell/gtk/glib/handle.h"
#include "shell/gtk/desktop/tray.h"
#include "test_session.h"

namespace zelvo::shell::gtk {
namespace {

using namespace zelvo::testing;

FakeApp& lasting_app() {
  static auto* app = new FakeApp();  // indicators live until the process ends
  return *app;
}

std::string tray_png() {
  std::ifstream in(std::filesystem::path(ZELVO_SOURCE_DIR) / "icons/tray-template.png", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a property of the registered item the way a panel does. The item
// lives in this process, so the call must not block the loop that answers it.
std::optional<std::string> item_property(const nlohmann::json& item, const char* name) {
  struct Read {
    bool done = false;
    std::optional<std::string> value;
  } read;
  g_dbus_connection_call(
      session_bus(), item["bus_name"].get<std::string>().c_str(), item["path"].get<std::string>().c_str(),
      "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", "org.kde.StatusNotifierItem", name),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      +[](GObject* bus, GAsyncResult* result, gpointer data) {
        auto* read = static_cast<Read*>(data);
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
        if (reply) {
          GVariant* value = nullptr;
          g_variant_get(reply, "(v)", &value);
          if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) read->value = g_variant_get_string(value, nullptr);
          g_variant_unref(value);
          g_variant_unref(reply);
        }
        read->done = true;
      },
      &read);
  spin_until([&] { return read.done; });
  return read.value;
}

void set_color_scheme(uint32_t value) {
  bool done = false;
  g_dbus_connection_call(
      session_bus(), kDesktopPortalName, "/org/freedesktop/portal/desktop", "br.com.zelvo.test.FakePortal",
      "SetColorScheme", g_variant_new("(u)", value), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      +[](GObject* bus, GAsyncResult* result, gpointer data) {
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
        if (reply) g_variant_unref(reply);
        *static_cast<bool*>(data) = true;
      },
      &done);
  ASSERT_TRUE(spin_until([&] { return done; }));
}

// How many Settings calls the stand-in portal has received.
std::optional<uint32_t> portal_settings_calls() {
  struct Read {
    bool done = false;
    std::optional<uint32_t> calls;
  } read;
  g_dbus_connection_call(
      session_bus(), kDesktopPortalName, "/org/freedesktop/portal/desktop", "br.com.zelvo.test.FakePortal",
      "SettingsCalls", nullptr, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      +[](GObject* bus, GAsyncResult* result, gpointer data) {
        auto* read = static_cast<Read*>(data);
        if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr)) {
          guint32 calls = 0;
          g_variant_get(reply, "(u)", &calls);
          read->calls = calls;
          g_variant_unref(reply);
        }
        read->done = true;
      },
      &read);
  spin_until([&] { return read.done; });
  return read.calls;
}

// The colour of the icon's opaque pixels, as a panel draws the file, or
// nothing when they are not all one colour.
std::optional<guint32> drawn_colour(const std::filesystem::path& file) {
  GObjectPtr<GdkPixbuf> image(gdk_pixbuf_new_from_file(file.c_str(), nullptr));
  if (!image || !gdk_pixbuf_get_has_alpha(image.get())) return std::nullopt;
  std::optional<guint32> colour;
  const guchar* pixels = gdk_pixbuf_get_pixels(image.get());
  for (int y = 0; y < gdk_pixbuf_get_height(image.get()); ++y) {
    for (int x = 0; x < gdk_pixbuf_get_width(image.get()); ++x) {
      const guchar* pixel = pixels + y * gdk_pixbuf_get_rowstride(image.get()) + x * 4;
      if (pixel[3] != 255) continue;
      const guint32 rgb = (guint32(pixel[0]) << 16) | (guint32(pixel[1]) << 8) | pixel[2];
      if (colour && *colour != rgb) return std::nullopt;
      colour = rgb;
    }
  }
  return colour;
}

size_t file_count(const std::filesystem::path& folder) {
  size_t count = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) ++count;
  return count;
}

class TrayAppearanceTest : public ::testing::Test {
 protected:
  void start(std::vector<std::string> portal_arguments) {
    if (!test_session().has_display || !session_bus()) GTEST_SKIP() << "needs a display and a session bus";
    portal_.emplace(python_peer("fake_desktop_portal.py", std::move(portal_arguments)));
    ASSERT_TRUE(wait_for_bus_name(session_bus(), kDesktopPortalName));
    watcher_.emplace(python_peer("fake_status_notifier_watcher.py", {(folder_.path() / "items.log").string()}));
    ASSERT_TRUE(wait_for_bus_name(session_bus(), "org.kde.StatusNotifierWatcher"));

    TrayDescription description;
    description.id = "zelvo-appearance-test";
    description.tooltip = "Zelvo";
    description.menu = {{"quit", "Sair", true}};
    png_ = tray_png();
    description.png = png_;
    description.shape_only = true;
    ASSERT_TRUE(create_app_indicator(lasting_app(), description, {.session_bus = session_bus(), .fallback_icon_name = {}}).ok());
    std::vector<nlohmann::json> items;
    ASSERT_TRUE(spin_until([&] { return !(items = read_json_lines(folder_.path() / "items.log")).empty(); }, 30s));
    item_ = items.front();
  }

  // Waits until the item announces the icon; answers whether it did.
  bool announces(const std::string& name) {
    return spin_until([&] { return item_property(item_, "IconName") == name; }, 5s);
  }

  std::filesystem::path icon_file() {
    return std::filesystem::path(item_property(item_, "IconThemePath").value_or("")) /
           (item_property(item_, "IconName").value_or("") + ".svg");
  }

  ScratchFolder folder_;
  std::optional<PeerProcess> portal_;
  std::optional<PeerProcess> watcher_;
  std::string png_;
  nlohmann::json item_;
};

constexpr guint32 kLightArtwork = 0xF2F2F2;
constexpr guint32 kDarkArtwork = 0x2E2E2E;

TEST_F(TrayAppearanceTest, FollowsThePortalsColourScheme) {
  start({"--color-scheme", "1"});
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_TRUE(announces("zelvo-appearance-test-tray-light-symbolic")) << item_property(item_, "IconName").value_or("");
  EXPECT_EQ(drawn_colour(icon_file()), kLightArtwork) << icon_file();
  const auto folder = icon_file().parent_path();
  EXPECT_EQ(file_count(folder), 1u);

  set_color_scheme(2);
  ASSERT_TRUE(announces("zelvo-appearance-test-tray-dark-symbolic")) << item_property(item_, "IconName").value_or("");
  EXPECT_EQ(drawn_colour(icon_file()), kDarkArtwork) << icon_file();
  EXPECT_EQ(file_count(folder), 1u) << "the other shade's file must go";

  // A value nobody knows keeps the icon; a known one afterwards still counts.
  set_color_scheme(7);
  EXPECT_FALSE(spin_until([&] { return item_property(item_, "IconName") != "zelvo-appearance-test-tray-dark-symbolic"; },
                          1s));
  set_color_scheme(1);
  EXPECT_TRUE(announces("zelvo-appearance-test-tray-light-symbolic"));
  EXPECT_EQ(drawn_colour(icon_file()), kLightArtwork) << icon_file();
}

TEST_F(TrayAppearanceTest, AnOlderPortalIsReadWithRead) {
  start({"--color-scheme", "1", "--no-read-one"});
  if (HasFatalFailure() || IsSkipped()) return;
  EXPECT_TRUE(announces("zelvo-appearance-test-tray-light-symbolic")) << item_property(item_, "IconName").value_or("");
  EXPECT_EQ(drawn_colour(icon_file()), kLightArtwork) << icon_file();
}

TEST_F(TrayAppearanceTest, APortalWithoutSettingsIsAskedOnceAndTheGtkThemeDecides) {
  // The desktop portal runs with no Settings backend: ReadOne and then Read
  // are refused, and asking again would spin the main loop.
  start({"--no-settings"});
  if (HasFatalFailure() || IsSkipped()) return;
  EXPECT_TRUE(announces("zelvo-appearance-test-tray-dark-symbolic")) << item_property(item_, "IconName").value_or("");
  spin_until([] { return false; }, 1s);
  EXPECT_EQ(portal_settings_calls(), 2u);
}

TEST_F(TrayAppearanceTest, NoPreferenceFollowsTheGtkTheme) {
  start({"--color-scheme", "1"});
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_TRUE(announces("zelvo-appearance-test-tray-light-symbolic"));
  // The test session's GTK theme is a light one: with no preference from the
  // portal, the panel counts as light and the icon turns dark; a dark theme
  // turns it light again.
  set_color_scheme(0);
  EXPECT_TRUE(announces("zelvo-appearance-test-tray-dark-symbolic"));
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  EXPECT_TRUE(announces("zelvo-appearance-test-tray-light-symbolic"));
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
  g_object_set(gtk_settings_get_default(), "gtk-theme-name", "Adwaita-dark", nullptr);
  EXPECT_TRUE(announces("zelvo-appearance-test-tray-light-symbolic"));
  g_object_set(gtk_settings_get_default(), "gtk-theme-name", "Adwaita", nullptr);
  EXPECT_TRUE(announces("zelvo-appearance-test-tray-dark-symbolic"));
}

}  // namespace
}  // namespace zelvo::shell::gtk
