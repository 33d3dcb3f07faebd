// Small vector operations on node coordinates shared by the meshers. The
// distance sums the squared differences in coordinate order before the root,
// so every caller measures a segment to the same last bit.
#pragma once

#include <tavix/dense.h>

#include <cmath>

namespace tavix::filum::detail {

/// Euclidean distance between two points of `dim` coordinates.
template <int dim>
double distance(double const* a, double const* b) {
  double s = 0;
  for (int i = 0; i < dim; ++i) s += (b[i] - a[i]) * (b[i] - a[i]);
  return std::sqrt(s);
}

/// a - b, component by component.
template <int dim>
vector_fixed<double, dim> difference(vector_fixed<double, dim> const& a,
                                     vector_fixed<double, dim> const& b) {
  vector_fixed<double, dim> d;
  for (int i = 0; i < dim; ++i) d[i] = a[i] - b[i];
  return d;
}

}  // namespace tavix::filum::detail
