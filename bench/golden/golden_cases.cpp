/*
 * Gathers the list of cases and supplies the curves, sizes and metrics they are run on. The list
 * is filled on the first request by the add functions in a fixed order, and later requests return
 * the same vector. The curve functions place node k in column k and divide by n - 1, so both ends
 * are included and n must be at least 2. Sizes and metrics follow the same numbering, one entry or
 * column per node.
 */
#include "golden/golden_cases.h"

#include <cmath>

namespace filum_golden {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

std::vector<Case> const& all_cases() {
  static std::vector<Case> const cases = [] {
    std::vector<Case> c;
    add_extrude_cases(c);
    add_curve_cases(c);
    add_spline_cases(c);
    add_metric_cases(c);
    add_line_cases(c);
    return c;
  }();
  return cases;
}

Pos circle(std::size_t n, double radius) {
  Pos pos(2, n);
  for (std::size_t k = 0; k < n; ++k) {
    // The last angle is a full 2 pi, so the last node falls back on the first up to rounding and
    // the polyline closes.
    double const a = 2 * kPi * static_cast<double>(k) / static_cast<double>(n - 1);
    pos(0, k) = radius * std::cos(a);
    pos(1, k) = radius * std::sin(a);
  }
  return pos;
}

Pos helix(std::size_t n) {
  Pos pos(3, n);
  for (std::size_t k = 0; k < n; ++k) {
    double const a = 6 * kPi * static_cast<double>(k) / static_cast<double>(n - 1);
    pos(0, k) = std::cos(a);
    pos(1, k) = std::sin(a);
    pos(2, k) = 0.1 * a;
  }
  return pos;
}

Pos sine(std::size_t n) {
  Pos pos(2, n);
  for (std::size_t k = 0; k < n; ++k) {
    double const x = 20 * kPi * static_cast<double>(k) / static_cast<double>(n - 1);
    pos(0, k) = x;
    pos(1, k) = std::sin(x);
  }
  return pos;
}

Vec graded_sizes(std::size_t n, double h) {
  Vec s(n);
  for (std::size_t k = 0; k < n; ++k) {
    double const u = static_cast<double>(k) / static_cast<double>(n - 1);
    // The cosine runs through one and a half periods: u = 0 gives h, 1/3 gives 5 h, 2/3 gives h
    // again and 1 gives 5 h.
    s[k] = h * (3 - 2 * std::cos(3 * kPi * u));
  }
  return s;
}

Pos tangent_metrics(Pos const& pos, double h, double across) {
  std::size_t const n = pos.cols(), dim = pos.rows();
  Pos m(dim == 2 ? 3 : 6, n);
  double const lt = 1 / (h * h), ln = 1 / (across * across * h * h);
  for (std::size_t k = 0; k < n; ++k) {
    // End nodes have one neighbour, so they use the chord to it; inner nodes use the chord from k
    // - 1 to k + 1.
    std::size_t const a = k == 0 ? 0 : k - 1, b = k + 1 == n ? k : k + 1;
    double t[3] = {0, 0, 0}, len = 0;
    for (std::size_t r = 0; r < dim; ++r) {
      t[r] = pos(r, b) - pos(r, a);
      len += t[r] * t[r];
    }
    len = std::sqrt(len);
    for (double& x : t) x /= len;
    // lt t t^T + ln (I - t t^T): size h along t, across * h in every normal
    // direction. Packed upper triangle, column by column.
    auto entry = [&](std::size_t i, std::size_t j) {
      return (lt - ln) * t[i] * t[j] + (i == j ? ln : 0.0);
    };
    if (dim == 2) {
      m(0, k) = entry(0, 0), m(1, k) = entry(0, 1), m(2, k) = entry(1, 1);
    } else {
      m(0, k) = entry(0, 0), m(1, k) = entry(0, 1), m(2, k) = entry(1, 1);
      m(3, k) = entry(0, 2), m(4, k) = entry(1, 2), m(5, k) = entry(2, 2);
    }
  }
  return m;
}

}  // namespace filum_golden
