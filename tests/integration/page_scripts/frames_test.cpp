// Frames inside a panel page get neither page script: each script runs in the
// top-level document only. The pages come from a local server so that one
// frame shares the panel's origin and another does not.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "local_http_server.h"
#include "scripted_page.h"

namespace zelvo::testing {
namespace {

using nlohmann::json;

// Opens one frame of the panel's own origin and one of another origin (same
// server, other host name), and collects what each frame reports.
constexpr const char* kTopPage = R"html(<!doctype html>
<html><head><script>
  window.frameReports = [];
  addEventListener("message", (e) => frameReports.push(e.data));
</script></head><body>
<script>
  for (const host of [location.hostname, "localhost"]) {
    const frame = document.createElement("iframe");
    frame.src = `http://${host}:${location.port}/frame`;
    document.body.appendChild(frame);
  }
</script>
</body></html>)html";

// Tries what the scripts would change, from inside the frame, and reports.
constexpr const char* kFramePage = R"html(<!doctype html>
<html><head><script>
  const earlyX = document.documentElement.style.getPropertyValue("--titlebar-area-x");
</script></head>
<body style="margin: 0"><a id="t" href="https://example.com/">fora</a>
<script>
  let clickPrevented = null;
  document.addEventListener("click", (e) => { clickPrevented = e.defaultPrevented; e.preventDefault(); });
  document.getElementById("t").dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));
  const press = new MouseEvent("mousedown", { button: 0, detail: 1, clientX: 100, clientY: 10, bubbles: true, cancelable: true });
  document.body.dispatchEvent(press);
  parent.postMessage({
    origin: location.origin,
    hasShell: typeof window.__ZELVO_SHELL__ === "object",
    zelvoDesktop: "zelvoDesktop" in window,
    notification: typeof Notification === "function" ? Notification.name : typeof Notification,
    ownBadge: Object.hasOwn(navigator, "setAppBadge"),
    titlebarX: earlyX,
    clickPrevented,
    pressPrevented: press.defaultPrevented,
    calls: window.__shellCalls ?? null,
  }, "*");
</script></body></html>)html";

TEST(Frames, GetNeitherScript) {
  Result<std::unique_ptr<LocalHttpServer>> server =
      LocalHttpServer::start({{"/panel/", kTopPage}, {"/frame", kFramePage}});
  ASSERT_TRUE(server.ok()) << server.error().message;
  const std::string port = std::to_string((*server)->port());
  const std::string panel = "http://127.0.0.1:" + port + "/panel/";

  shared_page().set_user_scripts(panel_window_scripts(json::object(), panel, kBackofficePage));
  Status loaded = shared_page().load_uri(panel);
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;

  Result<json> result = shared_page().run(R"js(
    for (let i = 0; i < 200 && frameReports.length < 2; i++) {
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
    const top = { zelvoDesktop: "zelvoDesktop" in window,
                  titlebarX: document.documentElement.style.getPropertyValue("--titlebar-area-x") };
    return { top, frames: frameReports.sort((a, b) => a.origin.localeCompare(b.origin)) };
  )js");
  ASSERT_TRUE(result.ok()) << result.error().message;

  // The top document does get both scripts, which makes the frames' answers mean something.
  EXPECT_EQ((*result)["top"], json::parse(R"({"zelvoDesktop": true, "titlebarX": "88px"})"));
  const json untouched = {{"hasShell", true},        {"zelvoDesktop", false},   {"notification", "Notification"},
                          {"ownBadge", false},       {"titlebarX", ""},         {"clickPrevented", false},
                          {"pressPrevented", false}, {"calls", json::array()}};
  json expected = json::array();
  for (const std::string& origin : {"http://127.0.0.1:" + port, "http://localhost:" + port}) {
    json frame = untouched;
    frame["origin"] = origin;
    expected.push_back(frame);
  }
  EXPECT_EQ((*result)["frames"], expected);
}

}  // namespace
}  // namespace zelvo::testing
