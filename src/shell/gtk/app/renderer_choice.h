#pragma once

// Which of the web engine's renderers suits this machine. WebKitGTK draws
// pages with its DMA-BUF renderer by default: on a machine with a GPU the web
// process renders into GPU buffers that the UI process shows without a copy,
// which is the engine's fast path. Without a GPU the same renderer runs the
// whole GL pipeline in Mesa's software rasteriser and copies every frame
// through shared memory, which on these machines made the first paint three
// times slower and kept a third of a core busy on a still page. There the
// engine's non-composited path, which paints with the CPU into a shared
// bitmap, is the fast one. docs/rendering.md has the measurements.
//
// The choice is made from what the process can see before the engine or the
// GL stack loads: the DRM render nodes under /dev/dri that it may open and
// their kernel drivers, the switches that force Mesa's software renderer, and
// the engine's own WEBKIT_DISABLE_DMABUF_RENDERER, which always wins when the
// user has set it.

#include <optional>
#include <string>
#include <vector>

namespace zelvo::shell::gtk {

// One DRM render node (/dev/dri/renderD*), as the kernel describes it.
struct RenderNode {
  std::string name = {};    // "renderD128"
  std::string driver = {};  // the kernel driver's name, "i915"; empty when unknown
  bool openable = false;  // this process may open it for reading and writing
};

struct RendererFacts {
  // WEBKIT_DISABLE_DMABUF_RENDERER as the environment holds it, if set.
  std::optional<std::string> dmabuf_renderer_switch = std::nullopt;
  // LIBGL_ALWAYS_SOFTWARE and GALLIUM_DRIVER, if set.
  std::optional<std::string> always_software = std::nullopt;
  std::optional<std::string> gallium_driver = std::nullopt;
  std::vector<RenderNode> render_nodes = {};
};

enum class RendererChoice {
  UserSetting,      // the user set the engine's switch: leave it alone
  EngineDefault,    // a GPU can render: keep the DMA-BUF renderer
  WithoutDmabuf,    // no GPU rendering: turn the DMA-BUF renderer off
};

// The rule, as a pure function of the facts.
RendererChoice choose_renderer(const RendererFacts& facts);

// Whether a render node belongs to a device that renders. Virtual devices
// that only share or scan out buffers (vgem, vkms) have render nodes too.
bool renders(const RenderNode& node);

// Reads the facts from /dev/dri, /sys/class/drm and the environment.
RendererFacts read_renderer_facts();

// Reads the facts, chooses and, for WithoutDmabuf, sets
// WEBKIT_DISABLE_DMABUF_RENDERER=1 for this process and the engine's
// processes it starts. Call it first thing in main(), while the process has
// one thread and before any library reads the environment.
RendererChoice choose_web_renderer();

}  // namespace zelvo::shell::gtk
