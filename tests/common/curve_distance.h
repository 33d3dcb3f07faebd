// Independent measures of a meshed curve: brute-force distances between
// points, segments and polylines, and the ratios of neighbouring edges. None
// of it shares code with the library, so a tolerance or a gradation bound the
// library promises can be checked against it.
#pragma once

#include <tavix/dense.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace filum_test {

/// A point in 2D or 3D; 2D points have z = 0.
using Point = std::array<double, 3>;
using Polyline = std::vector<Point>;

inline Point minus(Point const& a, Point const& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline double dot(Point const& a, Point const& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline double norm(Point const& a) { return std::hypot(a[0], std::hypot(a[1], a[2])); }
inline double distance(Point const& a, Point const& b) { return norm(minus(a, b)); }

/// Distance from p to the closed segment [a, b]: the closest point is the
/// projection clamped to the segment, and a segment of length 0 is its node.
inline double point_segment_distance(Point const& p, Point const& a, Point const& b) {
  Point const ab = minus(b, a);
  double const len2 = dot(ab, ab);
  if (!(len2 > 0)) return distance(p, a);
  double const t = std::clamp(dot(minus(p, a), ab) / len2, 0.0, 1.0);
  Point const q = {a[0] + t * ab[0], a[1] + t * ab[1], a[2] + t * ab[2]};
  return distance(p, q);
}

/// Distance from p to the polyline (every segment tried; a single point is
/// its own polyline).
inline double point_polyline_distance(Point const& p, Polyline const& line) {
  if (line.empty()) return std::numeric_limits<double>::infinity();
  if (line.size() == 1) return distance(p, line[0]);
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k + 1 < line.size(); ++k)
    best = std::min(best, point_segment_distance(p, line[k], line[k + 1]));
  return best;
}

/// Largest distance from any of `points` to the polyline: the one-sided
/// Hausdorff distance of a sampled reference curve from a mesh of it.
inline double max_distance_to_polyline(Polyline const& points, Polyline const& line) {
  double worst = 0;
  for (Point const& p : points) worst = std::max(worst, point_polyline_distance(p, line));
  return worst;
}

/// Largest distance from any of `points` to the one segment [a, b]: how far
/// the piece of a curve between an edge's end nodes departs from that edge.
inline double max_distance_to_segment(Polyline const& points, Point const& a, Point const& b) {
  double worst = 0;
  for (Point const& p : points) worst = std::max(worst, point_segment_distance(p, a, b));
  return worst;
}

/// The polyline densified so that no step exceeds `step` (its own nodes
/// kept): a dense sampling of a piecewise-linear reference curve.
inline Polyline densify(Polyline const& line, double step) {
  Polyline out;
  for (std::size_t k = 0; k + 1 < line.size(); ++k) {
    double const d = distance(line[k], line[k + 1]);
    std::size_t const m = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(d / step)));
    for (std::size_t i = 0; i < m; ++i) {
      double const t = static_cast<double>(i) / static_cast<double>(m);
      Point p;
      for (int r = 0; r < 3; ++r) p[r] = line[k][r] + t * (line[k + 1][r] - line[k][r]);
      out.push_back(p);
    }
  }
  if (!line.empty()) out.push_back(line.back());
  return out;
}

/// Column j of `pos` as a point (z = 0 for a 2D `pos`).
inline Point column(tavix::dense2D<double> const& pos, std::size_t j) {
  Point p = {0, 0, 0};
  for (std::size_t r = 0; r < pos.rows() && r < 3; ++r) p[r] = pos(r, j);
  return p;
}

/// The polyline of the columns `indices` of `pos`.
inline Polyline polyline_of(tavix::dense2D<double> const& pos,
                            tavix::dense1D<unsigned int, 8> const& indices) {
  Polyline out;
  out.reserve(indices.size());
  for (std::size_t k = 0; k < indices.size(); ++k) out.push_back(column(pos, indices[k]));
  return out;
}

/// Lengths of the polyline's edges, in order.
inline std::vector<double> edge_lengths(Polyline const& line) {
  std::vector<double> out;
  for (std::size_t k = 0; k + 1 < line.size(); ++k) out.push_back(distance(line[k], line[k + 1]));
  return out;
}

/// Largest ratio (longer over shorter) of two neighbouring edges; infinity
/// when an edge of length 0 neighbours a longer one, 1 for fewer than two
/// edges. With `closed`, the last edge also neighbours the first.
inline double max_neighbour_ratio(Polyline const& line, bool closed = false) {
  std::vector<double> const e = edge_lengths(line);
  double worst = 1;
  auto ratio = [](double a, double b) {
    double const lo = std::min(a, b), hi = std::max(a, b);
    if (hi == 0) return 1.0;
    return lo > 0 ? hi / lo : std::numeric_limits<double>::infinity();
  };
  for (std::size_t k = 0; k + 1 < e.size(); ++k) worst = std::max(worst, ratio(e[k], e[k + 1]));
  if (closed && e.size() > 2) worst = std::max(worst, ratio(e.back(), e.front()));
  return worst;
}

}  // namespace filum_test
