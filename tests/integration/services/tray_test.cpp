/*
 * Puts a real indicator on the session bus and checks it from the outside, as a panel would. A
 * fake watcher process appends what it sees of the item to a JSON log and clicks one menu entry;
 * the test runs the main loop until both the log line and the click have arrived, then checks the
 * announced texts, the menu and the icon file. A second test feeds broken image bytes to the same
 * call and checks the error text. Both tests share one application object that is never freed.
 */
#include "shell/gtk/desktop/tray.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fake_shell.h"
#include "peer_process.h"
#include "shell/gtk/glib/handle.h"
#include "test_session.h"

namespace zelvo::shell::gtk {
namespace {

using namespace zelvo::testing;

// A file that cannot be opened gives an empty string, not an error, because the iterators of a
// failed stream are at their end from the start.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string tray_png() { return read_file(std::filesystem::path(ZELVO_SOURCE_DIR) / "icons/tray-template.png"); }

// Indicators live until the process ends, and so must the application their
// menus call into.
FakeApp& lasting_app() {
  static auto* app = new FakeApp();
  return *app;
}

TEST(TrayTest, RegistersWithTheWatcherAndMenuClicksReachTheHandler) {
  if (!test_session().has_display || !session_bus()) GTEST_SKIP() << "needs a display and a session bus";
  ScratchFolder folder;
  auto log = folder.path() / "items.log";
  PeerProcess watcher(python_peer("fake_status_notifier_watcher.py", {log.string(), "--click", "Sair"}));
  ASSERT_TRUE(wait_for_bus_name(session_bus(), "org.kde.StatusNotifierWatcher"));

  // Shared, not a plain local: the handler stays with the indicator, which outlives this test
  // body, so it must hold its own reference to the vector.
  auto events = std::make_shared<std::vector<std::string>>();
  TrayDescription description;
  description.id = "zelvo-tray-test";
  description.tooltip = "Zelvo";
  description.menu = {{"open", "Abrir a Zelvo", true}, {"about", "Sobre a Zelvo", false}, {"quit", "Sair", true}};
  const std::string png = tray_png();
  description.png = png;
  description.shape_only = true;
  description.on_menu_event = [events](App& app, const std::string& id) {
    EXPECT_EQ(&app, &lasting_app());
    events->push_back(id);
  };
  ASSERT_TRUE(create_app_indicator(lasting_app(), description).ok());

  std::vector<nlohmann::json> items;
  // The log line comes from another process and the click comes back over the bus, so neither
  // implies the other; wait for both. The whole log is read again on each turn.
  ASSERT_TRUE(spin_until(
      [&] {
        items = read_json_lines(log);
        return !items.empty() && !events->empty();
      },
      10s))
      << "registered items: " << items.size() << ", menu events: " << events->size();

  const auto& item = items.front();
  EXPECT_EQ(item["id"], "zelvo-tray-test");
  EXPECT_EQ(item["title"], "Zelvo");
  EXPECT_EQ(item["status"], "Active");
  std::vector<std::string> labels;
  std::vector<bool> enabled;
  for (const auto& entry : item["menu"]) {
    // Separators and hidden entries are dropped, so the comparison below covers just what a user
    // would see, in order.
    if (entry["type"] == "separator" || !entry["visible"].get<bool>()) continue;
    labels.push_back(entry["label"]);
    enabled.push_back(entry["enabled"]);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Abrir a Zelvo", "Sobre a Zelvo", "Sair"}));
  EXPECT_EQ(enabled, (std::vector<bool>{true, false, true}));
  // The click was asked for by label, "Sair", but the handler must get the id, "quit", and get it
  // once.
  EXPECT_EQ(*events, (std::vector<std::string>{"quit"}));

  // The panel finds the icon by name in the theme path the item announces:
  // a symbolic icon, whose artwork is painted for a light panel here (no
  // portal runs and the test session's GTK theme is a light one).
  const std::string icon_name = item["icon_name"].get<std::string>();
  EXPECT_EQ(icon_name, "zelvo-tray-test-tray-dark-symbolic");
  auto icon = std::filesystem::path(item["icon_theme_path"].get<std::string>()) / (icon_name + ".svg");
  GObjectPtr<GdkPixbuf> owned(gdk_pixbuf_new_from_file(icon.c_str(), nullptr));
  GdkPixbuf* image = owned.get();
  ASSERT_NE(image, nullptr) << icon;
  EXPECT_EQ(gdk_pixbuf_get_width(image), 44);
  // The loop below steps four bytes per pixel and reads the fourth as alpha, which holds only for
  // an image with an alpha channel.
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(image));
  const guchar* pixels = gdk_pixbuf_get_pixels(image);
  int opaque = 0;
  for (int y = 0; y < gdk_pixbuf_get_height(image); ++y) {
    for (int x = 0; x < gdk_pixbuf_get_width(image); ++x) {
      // Rows may be padded, so the row offset comes from the rowstride and not from width * 4:
      // pixel (2, 1) starts at rowstride + 8.
      const guchar* pixel = pixels + y * gdk_pixbuf_get_rowstride(image) + x * 4;
      if (pixel[3] == 0) continue;
      ++opaque;
      EXPECT_LE(pixel[0], 0x40);
      // Leaves the current row only, so a wrongly painted icon reports at most one failure per row
      // and not one per pixel.
      if (pixel[0] > 0x40) break;
    }
  }
  // Without this count a fully transparent image would pass, since the loop skips every pixel with
  // zero alpha.
  EXPECT_GT(opaque, 0);
}

TEST(TrayTest, UndecodableImageFailsWithTheDecodersText) {
  if (!test_session().has_display) GTEST_SKIP() << "needs a display";
  TrayDescription description;
  description.id = "zelvo-tray-broken";
  description.tooltip = "Zelvo";
  description.menu = {{"quit", "Sair", true}};
  const std::string png = tray_png();
  // In a PNG the 8-byte signature is followed by the header chunk's length and type, 4 bytes each,
  // so the width fills bytes 16 to 19. The second case overwrites just those four with zeros and
  // keeps the rest, header checksum included.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"not an image", "this is not a PNG"},
      {"PNG with a zero width", png.substr(0, 16) + std::string(4, '\0') + png.substr(20)},
      {"PNG signature alone", png.substr(0, 8)},
      {"empty", ""},
  };
  for (const auto& [name, bytes] : cases) {
    description.png = bytes;
    Status status = create_app_indicator(lasting_app(), description);
    ASSERT_FALSE(status.ok()) << name;
    EXPECT_TRUE(status.error().message.starts_with("cannot decode the tray icon: ")) << status.error().message;
    // The prefix alone is not enough: some text of the decoder's must follow it.
    EXPECT_GT(status.error().message.size(), std::string("cannot decode the tray icon: ").size()) << name;
  }
}

}  // namespace
}  // namespace zelvo::shell::gtk
