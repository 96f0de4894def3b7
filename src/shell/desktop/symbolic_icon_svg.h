#pragma once

// A tray template image (artwork whose alpha is the shape) as a symbolic SVG
// icon: every pixel run of one alpha in a row becomes a rectangle in the
// foreground colour with that opacity. The colour is given the two ways
// panels recolour symbolic icons: GTK-based panels replace the fill of every
// rectangle with their foreground, Plasma replaces the stylesheet with the
// id "current-color-scheme", which sets `color` for `fill="currentColor"`. A
// panel that recolours nothing shows the colour given here.

#include <cstdint>
#include <string>
#include <vector>

#include "shell/desktop/tray_icon_style.h"

namespace zelvo::shell {

struct AlphaMask {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> alpha;  // width * height, rows top to bottom
};

std::string symbolic_icon_svg(const AlphaMask& mask, Rgb colour);

}  // namespace zelvo::shell
