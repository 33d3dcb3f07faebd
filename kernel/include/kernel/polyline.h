// Where a parameter falls on a parametrised polyline: the segment whose end
// parameter is the first one not below it, and the fraction of the way along
// that segment. Parameters are non-decreasing; the lookup is a binary search.
#pragma once

#include <cmath>

#include <algorithm>
#include <cstddef>

namespace tavix::filum::detail {

/// First position k in from .. n-1 with params[k] >= u, or n when there is
/// none. A caller whose parameters grow passes its last answer as `from`, so
/// that the search range only moves forward.
inline std::size_t first_not_below(double const* params, std::size_t from, std::size_t n,
                                   double u) {
  return static_cast<std::size_t>(std::lower_bound(params + from, params + n, u) - params);
}

/// The positions of the polyline at the two ends of the segment that holds u,
/// and the fraction w of the way from `lower` to `upper`. A parameter before
/// the first lands on the first node, one beyond the last on the last node
/// (lower = upper, w = 0); a segment of no parameter length gives w = 0.
struct polyline_span {
  std::size_t lower;
  std::size_t upper;
  double w;
};

inline polyline_span locate_parameter(double const* params, std::size_t n, double u) {
  std::size_t const m = first_not_below(params, 0, n, u);
  if (m == n) return {n - 1, n - 1, 0.0};
  if (m == 0) return {0, 0, 0.0};
  double const t0 = params[m - 1];
  double const t1 = params[m];
  if (!(t1 > t0)) return {m - 1, m, 0.0};
  double const part = u - t0, span = t1 - t0;
  // Parameters near opposite largest doubles: the fraction through halves.
  if (std::isinf(part) || std::isinf(span))
    return {m - 1, m, (0.5 * u - 0.5 * t0) / (0.5 * t1 - 0.5 * t0)};
  return {m - 1, m, part / span};
}

/// out = lo + w (up - lo), `rows` coordinates. Each coordinate is read from
/// lo and up before it is written, so `out` may be one of the two.
/// Coordinates near opposite largest doubles, whose difference overflows
/// (or whose sum rounds past the largest double), are blended as
/// (1 - w) lo + w up instead, which stays finite.
inline void interpolate_point(double const* lo, double const* up, double w, std::size_t rows,
                              double* out) {
  for (std::size_t r = 0; r < rows; ++r) {
    double const a = lo[r], b = up[r];
    double const d = b - a;
    double const x = std::isinf(d) ? (1 - w) * a + w * b : a + w * d;
    // a + w d may also round past the largest double when b is near it.
    out[r] = std::isinf(x) && !std::isinf(a) && !std::isinf(b) ? (1 - w) * a + w * b : x;
  }
}

}  // namespace tavix::filum::detail
