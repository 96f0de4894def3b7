// Runs the desktop-service tests in a session of their own: XDG folders under
// a temporary root (so GIO sees only the test's default handlers) and GTK on
// the display that xvfb-run provides.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "peer_process.h"
#include "scratch_folder.h"
#include "test_session.h"

namespace zelvo::testing {
namespace {
TestSession session;
}

const TestSession& test_session() { return session; }

}  // namespace zelvo::testing

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using zelvo::testing::session;
  ::testing::InitGoogleTest(&argc, argv);

  zelvo::testing::ScratchFolder root("services-session");
  if (root.path().empty()) return 2;
  session.root = root.path();
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
    fs::path folder = session.root / name;
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    ::setenv(name, folder.c_str(), 1);
  }
  ::setenv("NO_AT_BRIDGE", "1", 1);
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("GDK_BACKEND", "x11", 1);

  // Registered before GIO first reads the application registry.
  session.url_log = session.root / "urls.log";
  {
    zelvo::testing::PeerProcess registration(zelvo::testing::python_peer(
        "register_url_recorder.py", {(session.root / "XDG_DATA_HOME").string(),
                                     (session.root / "XDG_CONFIG_HOME").string(), session.url_log.string()}));
    if (registration.wait() != 0) {
      std::fprintf(stderr, "cannot register the URL recorder\n");
      return 2;
    }
  }

  session.has_display = gtk_init_check(&argc, &argv);
  return RUN_ALL_TESTS();
}
