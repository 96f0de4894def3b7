// What frames of another site may not do in a window, with the real engine:
// print (a frame's window.print() opens no dialog, nor the top-level page's
// where the window's access policy refuses the print command; printing_test
// has the documents that may). The page itself is left as it was written:
// its frames keep the full-screen delegation it gave them (a frame of another
// site is kept out of full screen without touching the page; the clicks that
// full screen needs are e2e.hostile_frames's).

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "local_http_server.h"
#include "shell/gtk/gtk_shell.h"
#include "shell_harness.h"

namespace zelvo::testing {
namespace {

class FramePrivileges : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = LocalHttpServer::start({
        {"/top",
         "<!doctype html><title>top</title><script>window.frameReports = [];"
         "addEventListener('message', (e) => frameReports.push(e.data));</script>"
         "<iframe id=f allowfullscreen webkitallowfullscreen allow=\"fullscreen *; camera\"></iframe>"},
        {"/frame",
         "<!doctype html><script>"
         "const report = { fullScreenEnabled: document.fullscreenEnabled };"
         // A dialog would block here until someone closed it.
         "window.print();"
         "report.printReturned = true;"
         "parent.postMessage(report, '*');"
         "</script>"},
    });
    ASSERT_TRUE(server.ok()) << server.error().message;
    server_ = std::move(server).value();
  }

  std::string page(const std::string& host, const std::string& path) const {
    return "http://" + host + ":" + std::to_string(server_->port()) + path;
  }

  std::unique_ptr<LocalHttpServer> server_;
};

// Records every access check and allows nothing.
struct Checks {
  std::mutex mutex;
  std::vector<std::string> seen;  // "command window"
  shell::AccessPolicy policy() {
    return [this](std::string_view command, std::string_view label, const url::URL&) {
      std::lock_guard lock(mutex);
      seen.push_back(std::string(command) + " " + std::string(label));
      return false;
    };
  }
};

TEST_F(FramePrivileges, AFrameOfAnotherSiteDoesNotPrintAndThePageStaysAsWritten) {
  Checks checks;
  auto builder = shell::gtk::make_builder(0, nullptr);
  run_app(*builder, test_config(checks.policy()), [&](shell::gtk::ShellApp& app) {
    shell::WindowDescription description;
    description.label = "main";
    description.url = page("127.0.0.1", "/top");
    auto created = app.create_window(description);
    ASSERT_TRUE(created.ok());
    auto window = created.value();
    ASSERT_TRUE(wait_for_js(window, "document.readyState === 'complete' && document.title === 'top'"));

    // The delegation the page wrote stays, and so does one added later.
    auto frame = run_js(window,
                        "const f = document.getElementById('f');"
                        "return [f.hasAttribute('allowfullscreen'), f.hasAttribute('webkitallowfullscreen'),"
                        " f.getAttribute('allow')];");
    ASSERT_TRUE(frame.ok()) << frame.error().message;
    EXPECT_EQ(frame.value(), nlohmann::json::parse(R"([true, true, "fullscreen *; camera"])"));
    auto later = run_js(window,
                        "const f = document.getElementById('f'); f.setAttribute('allow', 'fullscreen');"
                        "await new Promise((r) => setTimeout(r, 0));"
                        "return [f.hasAttribute('allowfullscreen'), f.getAttribute('allow')];");
    ASSERT_TRUE(later.ok()) << later.error().message;
    EXPECT_EQ(later.value(), nlohmann::json::parse(R"([true, "fullscreen"])"));

    ASSERT_TRUE(run_js(window, "document.getElementById('f').src = '" + page("localhost", "/frame") +
                                   "'; return true;")
                    .ok());
    ASSERT_TRUE(wait_for_js(window, "frameReports.length > 0"));
    auto report = run_js(window, "return frameReports[0];");
    ASSERT_TRUE(report.ok()) << report.error().message;
    // The engine honours the page's delegation.
    EXPECT_EQ(report.value()["fullScreenEnabled"], true);
    EXPECT_EQ(report.value()["printReturned"], true);

    // The top-level page keeps full screen.
    EXPECT_EQ(run_js(window, "return document.fullscreenEnabled;").value_or(nlohmann::json()), true);

    // Its window.print() is checked against the policy as the window's print
    // command; the engine's own print request, reached through another
    // document's print function, opens nothing either.
    ASSERT_TRUE(run_js(window, "window.print(); return true;").ok());
    auto copied = run_js(window,
                         "const other = document.createElement('iframe'); document.body.append(other);"
                         "other.contentWindow.print.call(window); return 'returned';");
    ASSERT_TRUE(copied.ok()) << copied.error().message;
    EXPECT_EQ(copied.value(), "returned");
    EXPECT_TRUE(wait_until([&] {
      std::lock_guard lock(checks.mutex);
      return std::find(checks.seen.begin(), checks.seen.end(), "shell:print main") != checks.seen.end();
    }));
  });
}

}  // namespace
}  // namespace zelvo::testing
