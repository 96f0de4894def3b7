#include "shell/window/first_window_size.h"

#include <algorithm>
#include <cmath>

namespace zelvo::shell {
namespace {

double first_side(double wanted, double minimum, double work_area) {
  // A work area that is not known leaves the size as it was asked for.
  if (work_area <= 0) return wanted;
  double side = std::min(wanted, std::floor(work_area * kFirstWindowShare));
  // The minimum wins over the share, but not over the work area itself.
  side = std::max(side, std::min(minimum, work_area));
  return side;
}

}  // namespace

LogicalSize first_window_size(LogicalSize wanted, std::optional<LogicalSize> minimum, LogicalSize work_area) {
  const LogicalSize least = minimum.value_or(LogicalSize{});
  return {first_side(wanted.width, least.width, work_area.width),
          first_side(wanted.height, least.height, work_area.height)};
}

}  // namespace zelvo::shell
