#include "shell/window/popup_placement.h"

#include <algorithm>
#include <cmath>

namespace zelvo::shell {
namespace {

bool same_place(LogicalPosition a, LogicalPosition b) {
  return std::abs(a.x - b.x) < kCascadeStep && std::abs(a.y - b.y) < kCascadeStep;
}

LogicalPosition next_in_cascade(LogicalPosition from) { return {from.x + kCascadeStep, from.y + kCascadeStep}; }

}  // namespace

LogicalPosition popup_corner(std::optional<LogicalPosition> asked, LogicalPosition opener,
                             std::span<const LogicalPosition> windows) {
  LogicalPosition corner = asked.value_or(next_in_cascade(opener));
  auto taken = [&](LogicalPosition place) {
    return same_place(place, opener) ||
           std::any_of(windows.begin(), windows.end(), [&](LogicalPosition window) { return same_place(place, window); });
  };
  if (!taken(corner)) return corner;
  // Down the cascade from the opener; each window met moves the popup one
  // step further, so this ends within one step per window.
  corner = next_in_cascade(opener);
  for (std::size_t step = 0; step <= windows.size() && taken(corner); ++step) corner = next_in_cascade(corner);
  return corner;
}

}  // namespace zelvo::shell
