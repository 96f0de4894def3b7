#pragma once

// What the test program set up before the first test: private XDG folders,
// the URL recorder as the default handler, and GTK on the display if any.

#include <filesystem>

namespace zelvo::testing {

struct TestSession {
  std::filesystem::path root;     // the private XDG folders live here
  std::filesystem::path url_log;  // one line per URL the recorder received
  bool has_display = false;       // GTK could open the display
};

const TestSession& test_session();

}  // namespace zelvo::testing
