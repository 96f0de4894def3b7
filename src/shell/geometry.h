/*
 * Value types that keep whole-pixel and fractional geometry apart: passing one for the other does
 * not compile.
 */
#pragma once

#include <cstdint>

namespace zelvo::shell {

struct PhysicalPosition {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct LogicalPosition {
  double x = 0;
  double y = 0;
  bool operator==(const LogicalPosition&) const = default;
};

struct LogicalSize {
  double width = 0;
  double height = 0;
  // Compares doubles exactly: a width of 0.1 + 0.2 differs from 0.3.
  bool operator==(const LogicalSize&) const = default;
};

}  // namespace zelvo::shell
