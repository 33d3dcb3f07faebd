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

/// Entries of a symmetric dim x dim metric stored packed: its lower triangle,
/// 3 in 2D and 6 in 3D.
template <int dim>
constexpr int packed_size = dim*(dim + 1) / 2;

/// The same for a dimension known only at run time.
constexpr std::size_t packed_rows(std::size_t dim) { return dim * (dim + 1) / 2; }

}  // namespace tavix::filum::detail
