// Measures of node coordinates that every layer shares. The distance sums the
// squared differences in coordinate order before the root, so every caller
// measures a segment to the same last bit.
#pragma once

#include <cmath>
#include <cstddef>

namespace tavix::filum::detail {

/// Euclidean distance between two points of `dim` coordinates.
template <int dim>
double distance(double const* a, double const* b) {
  double s = 0;
  for (int i = 0; i < dim; ++i) s += (b[i] - a[i]) * (b[i] - a[i]);
  return std::sqrt(s);
}

/// The same for a number of coordinates known only at run time.
inline double distance(double const* a, double const* b, std::size_t rows) {
  double s = 0;
  for (std::size_t i = 0; i < rows; ++i) s += (b[i] - a[i]) * (b[i] - a[i]);
  return std::sqrt(s);
}

/// Distance from q to the closed segment [a, b]: to the foot of q on the
/// segment's line when it falls between a and b, else to the nearer end; a
/// segment of length 0 is its node. The coordinates are scaled by their
/// largest difference before squaring, so that differences near the largest
/// double neither overflow nor lose their squares to underflow.
template <int dim>
double segment_distance(double const* q, double const* a, double const* b) {
  double ab[dim], aq[dim];
  double scale = 0;
  for (int i = 0; i < dim; ++i) {
    ab[i] = b[i] - a[i];
    aq[i] = q[i] - a[i];
    scale = std::fmax(scale, std::fmax(std::fabs(ab[i]), std::fabs(aq[i])));
  }
  if (!(scale > 0) || !std::isfinite(scale)) return scale > 0 ? scale : 0;
  double dot = 0, len2 = 0;
  for (int i = 0; i < dim; ++i) {
    ab[i] /= scale;
    aq[i] /= scale;
    dot += aq[i] * ab[i];
    len2 += ab[i] * ab[i];
  }
  double t = len2 > 0 ? dot / len2 : 0;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  double s = 0;
  for (int i = 0; i < dim; ++i) {
    double const r = aq[i] - t * ab[i];
    s += r * r;
  }
  return scale * std::sqrt(s);
}

/// Entries of a symmetric dim x dim metric stored packed: its lower triangle,
/// 3 in 2D and 6 in 3D.
template <int dim>
constexpr int packed_size = dim*(dim + 1) / 2;

/// The same for a dimension known only at run time.
constexpr std::size_t packed_rows(std::size_t dim) { return dim * (dim + 1) / 2; }

}  // namespace tavix::filum::detail
