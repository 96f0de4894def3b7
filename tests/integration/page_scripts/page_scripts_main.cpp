// Runs the page-script tests in a real WebKitGTK web view, in a quiet GTK
// (no accessibility bus, settings in memory) on X11. GTK needs a display:
// ctest runs each test on the display its run shares
// (tests/support/shared_display.sh). Listing the tests needs none.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "scratch_folder.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  // The engine's caches and storage go into folders of this run's own, so
  // cases that run side by side never share them.
  zelvo::testing::ScratchFolder xdg("page-scripts-xdg");
  if (xdg.path().empty()) {
    std::fprintf(stderr, "cannot make a scratch folder for the engine's data\n");
    return 1;
  }
  for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
    const std::filesystem::path folder = xdg / name;
    std::filesystem::create_directories(folder);
    ::setenv(name, folder.c_str(), 1);
  }
  ::setenv("NO_AT_BRIDGE", "1", 1);
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("GDK_BACKEND", "x11", 1);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "page script tests need a display (ctest gives them one)\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
