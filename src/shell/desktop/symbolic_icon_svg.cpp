/*
 * Writes the SVG as text: a header with size and stylesheet, the rectangles row by row, then the
 * closing tags. A mask whose alpha does not match its size still gives a well-formed document,
 * with no rectangles.
 */
#include "shell/desktop/symbolic_icon_svg.h"

#include <cstdio>

namespace zelvo::shell {

std::string symbolic_icon_svg(const AlphaMask& mask, Rgb colour) {
  // "#rrggbb" is seven characters, plus the terminating NUL.
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
  const std::string size_w = std::to_string(mask.width);
  const std::string size_h = std::to_string(mask.height);
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    size_w + "\" height=\"" + size_h + "\" viewBox=\"0 0 " + size_w + " " + size_h + "\">\n" +
                    "<style id=\"current-color-scheme\" type=\"text/css\">.ColorScheme-Text { color:" + hex +
                    "; }</style>\n<g class=\"ColorScheme-Text\" fill=\"currentColor\" shape-rendering=\"crispEdges\">\n";
  // The loop reads through a raw pointer, so the size must match exactly. The sign checks come
  // first because a negative size would turn huge in the cast.
  const bool complete = mask.width > 0 && mask.height > 0 &&
                        mask.alpha.size() == static_cast<size_t>(mask.width) * static_cast<size_t>(mask.height);
  for (int y = 0; complete && y < mask.height; ++y) {
    const uint8_t* row = mask.alpha.data() + static_cast<size_t>(y) * static_cast<size_t>(mask.width);
    int x = 0;
    // A row 0 0 255 255 128 gives a rectangle of width 2 at x=2 and one of width 1 at x=4.
    while (x < mask.width) {
      const uint8_t alpha = row[x];
      int end = x + 1;
      while (end < mask.width && row[end] == alpha) ++end;
      if (alpha != 0) {
        svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
               std::to_string(end - x) + "\" height=\"1\"";
        if (alpha != 255) {
          // Written by hand: a printf of a double would follow the process's
          // locale, and a decimal comma is no SVG number.
          const int thousandths = (alpha * 1000 + 127) / 255;
          // Alpha is 1 to 254 here, so thousandths runs from 4 to 996 and fits three digits: 128
          // gives "0.502", 1 gives "0.004".
          char opacity[16];
          std::snprintf(opacity, sizeof opacity, "0.%03d", thousandths);
          svg += std::string(" fill-opacity=\"") + opacity + "\"";
        }
        svg += "/>\n";
      }
      x = end;
    }
  }
  svg += "</g>\n</svg>\n";
  return svg;
}

}  // namespace zelvo::shell
