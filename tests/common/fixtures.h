// Values and small inputs that many tests build: special numbers, the first
// n node indices, a sampled arc, isotropic metrics and inputs given as views.
#pragma once

#include <tavix/dense.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "common/snapshot.h"

namespace filum_test {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
/// The largest element count: no upper limit.
constexpr unsigned kNoMax = std::numeric_limits<unsigned>::max();
/// The index that names no node or edge.
constexpr unsigned kNone = 4294967295u;

/// The node indices 0, 1, ..., n - 1.
inline tavix::dense1D<unsigned int, 8> first_nodes(std::size_t n) {
  std::vector<unsigned int> v(n);
  for (std::size_t k = 0; k < n; ++k) v[k] = static_cast<unsigned int>(k);
  return ids(v);
}

/// n nodes on a circular arc of radius r from angle 0 to `angle`, in 2D.
inline tavix::dense2D<double> arc(std::size_t n, double r, double angle) {
  std::vector<double> v;
  for (std::size_t k = 0; k < n; ++k) {
    double const a = angle * static_cast<double>(k) / static_cast<double>(n - 1);
    v.push_back(r * std::cos(a));
    v.push_back(r * std::sin(a));
  }
  return matrix(2, v);
}

/// A `rows` x m table of node or edge indices from a flat list of columns.
inline tavix::dense2D<unsigned int> columns(std::size_t rows,
                                            std::vector<unsigned int> const& flat) {
  tavix::dense2D<unsigned int> c(rows, flat.size() / rows);
  for (std::size_t k = 0; k < flat.size(); ++k) c(k % rows, k / rows) = flat[k];
  return c;
}

/// A 2 x m table of edges (start, end) from a flat list of node indices.
inline tavix::dense2D<unsigned int> edges(std::vector<unsigned int> const& flat) {
  return columns(2, flat);
}

/// The entries of a vector, for comparing with a list.
template <class T, int A>
std::vector<T> values(tavix::dense1D<T, A> const& v) {
  return {v.begin(), v.end()};
}

/// The isotropic metrics of sizes h in `dim` dimensions (3 rows in 2D, 6 in
/// 3D), one column per size.
inline tavix::dense2D<double> iso_metrics(int dim, std::vector<double> const& h) {
  tavix::dense2D<double> m(dim == 2 ? 3 : 6, h.size(), 0.0);
  for (std::size_t k = 0; k < h.size(); ++k) {
    double const e = 1 / (h[k] * h[k]);
    m(0, k) = m(2, k) = e;
    if (dim == 3) m(5, k) = e;
  }
  return m;
}

/// `m` as a view inside a larger matrix: offset 1 row and 1 column, leading
/// dimension rows + 3, the space around it filled with NaN. Code that indexes
/// the storage as if the leading dimension were the row count reads NaN.
inline tavix::dense2D<double> as_view(tavix::dense2D<double> const& m) {
  tavix::dense2D<double> base(m.rows() + 3, m.cols() + 1, kNaN);
  for (std::size_t j = 0; j < m.cols(); ++j)
    for (std::size_t i = 0; i < m.rows(); ++i) base(i + 1, j + 1) = m(i, j);
  return base.sub_matrix(1, 1, m.rows(), m.cols());
}

}  // namespace filum_test
