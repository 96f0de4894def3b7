#include "shell/gtk/app/renderer_choice.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace zelvo::shell::gtk {

namespace {

constexpr const char* kDmabufRendererSwitch = "WEBKIT_DISABLE_DMABUF_RENDERER";
constexpr std::string_view kRenderNodePrefix = "renderD";

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Mesa reads LIBGL_ALWAYS_SOFTWARE as a boolean: "1", "true", "y" and "yes"
// turn it on; anything else leaves the hardware driver in place.
bool truthy(const std::optional<std::string>& value) {
  if (!value) return false;
  const std::string text = lower(*value);
  return text == "1" || text == "true" || text == "y" || text == "yes";
}

// Mesa's software rasterisers, as GALLIUM_DRIVER names them.
bool software_gallium_driver(const std::optional<std::string>& value) {
  if (!value) return false;
  const std::string text = lower(*value);
  return text == "llvmpipe" || text == "softpipe" || text == "swr";
}

}  // namespace

bool renders(const RenderNode& node) {
  // vgem shares buffers between processes and vkms only scans out: neither
  // has anything that draws, and Mesa falls back to software on them.
  static constexpr std::array<std::string_view, 2> kNonRendering = {"vgem", "vkms"};
  return std::ranges::find(kNonRendering, node.driver) == kNonRendering.end();
}

RendererChoice choose_renderer(const RendererFacts& facts) {
  // The engine turns the renderer off for any value but "0": whatever the
  // user wrote, it is theirs.
  if (facts.dmabuf_renderer_switch) return RendererChoice::UserSetting;
  if (truthy(facts.always_software) || software_gallium_driver(facts.gallium_driver))
    return RendererChoice::WithoutDmabuf;
  const bool gpu = std::ranges::any_of(facts.render_nodes,
                                       [](const RenderNode& node) { return node.openable && renders(node); });
  return gpu ? RendererChoice::EngineDefault : RendererChoice::WithoutDmabuf;
}

RendererFacts read_renderer_facts() {
  RendererFacts facts;
  facts.dmabuf_renderer_switch = environment(kDmabufRendererSwitch);
  facts.always_software = environment("LIBGL_ALWAYS_SOFTWARE");
  facts.gallium_driver = environment("GALLIUM_DRIVER");

  // A plain directory walk: no exceptions, and nothing to do when /dev/dri
  // does not exist (containers, virtual machines without a GPU).
  DIR* folder = opendir("/dev/dri");
  if (!folder) return facts;
  while (const dirent* entry = readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(kRenderNodePrefix)) continue;
    RenderNode node;
    node.name = std::string(name);
    node.openable = access(("/dev/dri/" + node.name).c_str(), R_OK | W_OK) == 0;
    std::error_code error;
    const auto driver =
        std::filesystem::read_symlink(std::filesystem::path("/sys/class/drm") / node.name / "device" / "driver", error);
    if (!error) node.driver = driver.filename().string();
    facts.render_nodes.push_back(std::move(node));
  }
  closedir(folder);
  std::ranges::sort(facts.render_nodes, {}, &RenderNode::name);
  return facts;
}

RendererChoice choose_web_renderer() {
  const RendererChoice choice = choose_renderer(read_renderer_facts());
  // Inherited by the web and network processes, which read it too.
  if (choice == RendererChoice::WithoutDmabuf) setenv(kDmabufRendererSwitch, "1", 0);
  return choice;
}

}  // namespace zelvo::shell::gtk
