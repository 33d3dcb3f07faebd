// Checks shared by the tests of the distribution laws: the shape every fill
// promises, and measures of cells taken on the abscissae themselves.
#pragma once

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

namespace filum_test {

/// x[0] = 0, x[n] = length exactly, strictly increasing, all finite.
inline ::testing::AssertionResult valid_abscissae(std::vector<double> const& x, double length) {
  if (x.size() < 2) return ::testing::AssertionFailure() << "fewer than two nodes";
  if (x.front() != 0) return ::testing::AssertionFailure() << "x[0] = " << x.front();
  if (x.back() != length)
    return ::testing::AssertionFailure() << "x[n] = " << x.back() << " for " << length;
  for (std::size_t k = 1; k < x.size(); ++k)
    if (!(x[k] > x[k - 1]) || !std::isfinite(x[k]))
      return ::testing::AssertionFailure() << "x[" << k << "] = " << x[k] << " after " << x[k - 1];
  return ::testing::AssertionSuccess();
}

/// |a - b| / |b|.
inline double relative_error(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

/// The tolerance on a cell h measured as a difference of two abscissae of
/// size up to `length`: 1e-12 relative, or what the rounding of those
/// abscissae allows when the cell is far smaller than the length.
inline double cell_tolerance(double h, double length) { return 1e-12 + 8 * DBL_EPSILON * length / h; }

/// The largest neighbouring ratio of the cells of x, larger over smaller.
inline double largest_ratio(std::vector<double> const& x) {
  double r = 1;
  for (std::size_t k = 2; k < x.size(); ++k) {
    double const a = x[k - 1] - x[k - 2];
    double const b = x[k] - x[k - 1];
    r = std::fmax(r, std::fmax(a / b, b / a));
  }
  return r;
}

}  // namespace filum_test
