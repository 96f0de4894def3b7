// libFuzzer target for the window-state file's parser. For any bytes the
// parse yields only entries the label filter accepts, with finite positive
// sizes and finite positions; and the states written back out parse to the
// same states, which write out to the same text again.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/window/window_state_file.h"

using namespace zelvo::shell;

namespace {

// Refuses some labels so the filter's path is followed too.
bool accepted_label(std::string_view label) { return !label.starts_with('-'); }

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const WindowStates states = parse_window_states(text, accepted_label);

  for (const auto& [label, state] : states) {
    if (!accepted_label(label)) fail("an entry the filter refuses was kept", label);
    if (!std::isfinite(state.size.width) || !std::isfinite(state.size.height) || state.size.width <= 0 ||
        state.size.height <= 0)
      fail("size not finite and positive", label);
    if (state.position && (!std::isfinite(state.position->x) || !std::isfinite(state.position->y)))
      fail("position not finite", label);
  }

  const std::string written = serialize_window_states(states);
  const WindowStates again = parse_window_states(written, accepted_label);
  if (again != states) fail("written states parse to other states", written);
  if (serialize_window_states(again) != written) fail("written states write out differently", written);
  return 0;
}
