/*
 * Checks how the choice of web renderer follows from the machine and the environment. A table
 * hands choose_renderer() facts built in memory, so its results depend on neither the GPU nor the
 * variables of the machine running it. The later tests go through the real environment instead, by
 * way of read_renderer_facts() and choose_web_renderer(). That environment is shared by the whole
 * process, so these tests first set or clear the variables they rely on and unset the ones they
 * leave behind.
 */
#include "shell/gtk/app/renderer_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvo::shell::gtk {
namespace {

// The name is the same for each node, so table rows differ only by driver and by whether the node
// can be opened. An empty driver stands for one that could not be told.
RenderNode node(std::string driver, bool openable = true) {
  return {.name = "renderD128", .driver = std::move(driver), .openable = openable};
}

// The name becomes part of the GoogleTest test name, so it must be unique and hold only letters,
// digits and underscores.
struct Case {
  std::string name;
  RendererFacts facts;
  RendererChoice expected;
};

std::vector<Case> cases() {
  // The rows fix an order of precedence. A present engine switch wins whatever its value, even "0"
  // or an empty string; then come the software switches; then the nodes, where one usable GPU is
  // enough, as in vgem plus nouveau. An always_software of "maybe" counts as not set.
  return {
      {"no_render_node", {}, RendererChoice::WithoutDmabuf},
      {"gpu", {.render_nodes = {node("i915")}}, RendererChoice::EngineDefault},
      {"gpu_of_unknown_driver", {.render_nodes = {node("")}}, RendererChoice::EngineDefault},
      {"gpu_not_openable", {.render_nodes = {node("amdgpu", false)}}, RendererChoice::WithoutDmabuf},
      {"only_vgem", {.render_nodes = {node("vgem")}}, RendererChoice::WithoutDmabuf},
      {"only_vkms", {.render_nodes = {node("vkms")}}, RendererChoice::WithoutDmabuf},
      {"vgem_and_gpu", {.render_nodes = {node("vgem"), node("nouveau")}}, RendererChoice::EngineDefault},
      {"software_forced", {.always_software = "1", .render_nodes = {node("i915")}}, RendererChoice::WithoutDmabuf},
      {"software_forced_yes", {.always_software = "YES", .render_nodes = {node("i915")}},
       RendererChoice::WithoutDmabuf},
      {"software_not_forced", {.always_software = "0", .render_nodes = {node("i915")}},
       RendererChoice::EngineDefault},
      {"software_unreadable", {.always_software = "maybe", .render_nodes = {node("i915")}},
       RendererChoice::EngineDefault},
      {"llvmpipe", {.gallium_driver = "llvmpipe", .render_nodes = {node("i915")}}, RendererChoice::WithoutDmabuf},
      {"softpipe", {.gallium_driver = "softpipe", .render_nodes = {node("i915")}}, RendererChoice::WithoutDmabuf},
      {"hardware_gallium", {.gallium_driver = "iris", .render_nodes = {node("i915")}},
       RendererChoice::EngineDefault},
      {"user_turned_it_off", {.dmabuf_renderer_switch = "1"}, RendererChoice::UserSetting},
      {"user_kept_it_on", {.dmabuf_renderer_switch = "0"}, RendererChoice::UserSetting},
      {"user_setting_beats_gpu", {.dmabuf_renderer_switch = "0", .render_nodes = {node("i915")}},
       RendererChoice::UserSetting},
      {"user_setting_beats_software", {.dmabuf_renderer_switch = "", .always_software = "1"},
       RendererChoice::UserSetting},
  };
}

class RendererChoiceTest : public ::testing::TestWithParam<Case> {};

TEST_P(RendererChoiceTest, ChoosesFromTheFacts) {
  EXPECT_EQ(choose_renderer(GetParam().facts), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, RendererChoiceTest, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

TEST(RendererFactsTest, ReadsTheEngineSwitchAndMesaSwitchesFromTheEnvironment) {
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "0", 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "true", 1);
  // Cleared first, because a value inherited from the caller's environment would make the nullopt
  // check below fail.
  unsetenv("GALLIUM_DRIVER");
  const RendererFacts facts = read_renderer_facts();
  EXPECT_EQ(facts.dmabuf_renderer_switch, "0");
  EXPECT_EQ(facts.always_software, "true");
  EXPECT_EQ(facts.gallium_driver, std::nullopt);
  // Passes on a machine without render nodes too, as the loop then has nothing to check.
  for (const auto& found : facts.render_nodes) EXPECT_TRUE(found.name.starts_with("renderD")) << found.name;
  unsetenv("WEBKIT_DISABLE_DMABUF_RENDERER");
  unsetenv("LIBGL_ALWAYS_SOFTWARE");
}

TEST(RendererFactsTest, TheUserSettingIsLeftAsItIs) {
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "0", 1);
  EXPECT_EQ(choose_web_renderer(), RendererChoice::UserSetting);
  EXPECT_STREQ(getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), "0");
  unsetenv("WEBKIT_DISABLE_DMABUF_RENDERER");
}

TEST(RendererFactsTest, TurningTheRendererOffSetsTheEngineSwitch) {
  unsetenv("WEBKIT_DISABLE_DMABUF_RENDERER");
  // Forcing software makes the outcome the same on machines with and without a GPU.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  EXPECT_EQ(choose_web_renderer(), RendererChoice::WithoutDmabuf);
  EXPECT_STREQ(getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), "1");
  // Set by choose_web_renderer() itself here. Left in place, it would read as a user setting in
  // whatever runs next in this process.
  unsetenv("WEBKIT_DISABLE_DMABUF_RENDERER");
  unsetenv("LIBGL_ALWAYS_SOFTWARE");
}

}  // namespace
}  // namespace zelvo::shell::gtk
