// The demo's features page drives each bridged interface from its own
// controls; this checks that those controls reach the shell as intended.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "scripted_page.h"

namespace zelvo::testing {
namespace {

using nlohmann::json;

std::string read_file(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(DemoFeaturesPage, ControlsReachTheShell) {
  const std::string html = read_file(ZELVO_DEMO_FEATURES_PAGE);
  ASSERT_FALSE(html.empty()) << ZELVO_DEMO_FEATURES_PAGE;
  shared_page().set_user_scripts(panel_window_scripts());
  ASSERT_TRUE(shared_page().load_html(html, std::string(kPanelPage) + "features.html").ok());

  Result<json> result = shared_page().run(R"js(
    // Keep the page where it is whatever the links would do.
    document.addEventListener("click", (e) => e.preventDefault());
    const pause = () => new Promise((resolve) => setTimeout(resolve, 30));
    for (const id of ["contador-3", "contador-marca", "contador-0", "contador-limpar", "notificar",
                      "link-externo", "link-email", "link-backoffice", "link-painel"]) {
      document.getElementById(id).click();
      await pause();
    }
    for (const id of ["espaco-livre", "botao-barra"]) {
      document.getElementById(id).dispatchEvent(new MouseEvent("mousedown",
          { button: 0, detail: 1, clientX: 400, clientY: 20, bubbles: true, cancelable: true }));
    }
    return { environment: document.getElementById("ambiente").textContent, calls: __shellCalls };
  )js");
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ((*result)["environment"], "Rodando no app de desktop, versão 0.3.3.");
  EXPECT_EQ((*result)["calls"], json::parse(R"([
    {"command": "set_badge", "args": {"count": 3}},
    {"command": "set_badge", "args": {"count": null}},
    {"command": "set_badge", "args": {"count": 0}},
    {"command": "set_badge", "args": {"count": 0}},
    {"command": "notify", "args": {"title": "Nova mensagem", "body": "Você tem 3 conversas esperando resposta."}},
    {"command": "open_outside", "args": {"url": "https://www.example.com/"}},
    {"command": "shell:start_dragging", "args": {}}
  ])"));
}

}  // namespace
}  // namespace zelvo::testing
