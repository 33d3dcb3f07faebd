// Thinning of drawn polylines to what a picture can show: points closer to
// the drawn line than a fraction of a pixel add nothing to the picture but
// its size.
#pragma once

#include <cstddef>
#include <vector>

namespace filum_tool {

/// A point in picture coordinates (pixels).
struct ScreenPoint {
  double x, y;
};

/// The indices of the points of `line` to draw, in order, the first and the
/// last always among them: every point of `line` lies within `tolerance` of
/// the polyline through the kept points. Linear in the point count for the
/// first pass (points within half the tolerance of the last kept one), then
/// a Douglas-Peucker pass with half the tolerance on what is left, so that
/// the two errors add up to at most `tolerance`.
std::vector<std::size_t> decimate(std::vector<ScreenPoint> const& line, double tolerance);

}  // namespace filum_tool
