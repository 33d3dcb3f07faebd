// Small vector operations on fixed-size node coordinates shared by the
// meshers; the distance between two nodes is the kernel's.
#pragma once

#include <tavix/dense.h>

#include "kernel/geometry.h"

namespace tavix::filum::detail {

/// a - b, component by component.
template <int dim>
vector_fixed<double, dim> difference(vector_fixed<double, dim> const& a,
                                     vector_fixed<double, dim> const& b) {
  vector_fixed<double, dim> d;
  for (int i = 0; i < dim; ++i) d[i] = a[i] - b[i];
  return d;
}

}  // namespace tavix::filum::detail
