/*
 * Checks the drawing of an alpha mask as SVG text. Neighbouring pixels of equal alpha in a row
 * share one rectangle, clear pixels get none, and the colour is stated once in a style rule that
 * the shapes refer to.
 */
#include "shell/desktop/symbolic_icon_svg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvo::shell {
namespace {

size_t count(const std::string& text, const std::string& part) {
  size_t found = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

TEST(SymbolicIconSvgTest, RunsOfOneAlphaBecomeRectangles) {
  // 4 × 2: a row with a run of two opaque pixels and a half-transparent one,
  // and a row with nothing.
  AlphaMask mask{4, 2, {0, 255, 255, 128, 0, 0, 0, 0}};
  const std::string svg = symbolic_icon_svg(mask, {0x2E, 0x2E, 0x2E});
  EXPECT_NE(svg.find("width=\"4\" height=\"2\" viewBox=\"0 0 4 2\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("<rect x=\"1\" y=\"0\" width=\"2\" height=\"1\"/>"), std::string::npos) << svg;
  // The opacity is the alpha over 255 to three decimals: 128 / 255 gives 0.502. The opaque run
  // above carries no such attribute.
  EXPECT_NE(svg.find("<rect x=\"3\" y=\"0\" width=\"1\" height=\"1\" fill-opacity=\"0.502\"/>"), std::string::npos)
      << svg;
  EXPECT_EQ(count(svg, "<rect"), 2u) << svg;
}

TEST(SymbolicIconSvgTest, TheColourIsThePanelsToReplace) {
  AlphaMask mask{1, 1, {255}};
  const std::string svg = symbolic_icon_svg(mask, {0xF2, 0xF2, 0xF2});
  EXPECT_NE(svg.find("<style id=\"current-color-scheme\" type=\"text/css\">.ColorScheme-Text { color:#f2f2f2; }"),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find("class=\"ColorScheme-Text\" fill=\"currentColor\""), std::string::npos) << svg;
}

TEST(SymbolicIconSvgTest, AMaskOfTheWrongSizeDrawsNothing) {
  // The masks have three values for four pixels, no pixels at all, and a negative width, which
  // must be refused before it is used as a size.
  const std::vector<AlphaMask> masks = {{2, 2, {255, 255, 255}}, {0, 0, {}}, {-1, 1, {255}}};
  for (const auto& mask : masks) {
    EXPECT_EQ(count(symbolic_icon_svg(mask, {0, 0, 0}), "<rect"), 0u) << mask.width << "x" << mask.height;
  }
}

}  // namespace
}  // namespace zelvo::shell
