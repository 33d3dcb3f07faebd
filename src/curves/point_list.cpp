// Reading the points of a curve, shared by every curve kind.
#include "curves/detail/point_list.h"

#include <cmath>

#include "curves/detail/curve_geometry.h"

namespace tavix::filum::detail {
namespace {

// Coordinates compare exactly, with no tolerance, so points a rounding error apart count as
// distinct.
bool same_point(dense2D<double> const& pos, unsigned int a, unsigned int b) {
  if (a == b) return true;
  for (std::size_t i = 0; i < pos.rows(); ++i)
    if (pos(i, a) != pos(i, b)) return false;
  return true;
}

bool finite_point(dense2D<double> const& pos, unsigned int j) {
  for (std::size_t i = 0; i < pos.rows(); ++i)
    if (!std::isfinite(pos(i, j))) return false;
  return true;
}

// At least `wanted` (2 or 3) distinct points among the columns.
bool has_distinct_points(dense2D<double> const& pos, dense1D<unsigned int, 8> const& cols,
                         int wanted) {
  std::size_t const n = cols.size();
  std::size_t second = n;
  // Stops at the first column that differs from cols[0]. Those skipped equal cols[0], so the
  // search for a third point can start after it: for A A B A C, second is 2 and C at k = 4 makes
  // three.
  for (std::size_t k = 1; k < n && second == n; ++k)
    if (!same_point(pos, cols[0], cols[k])) second = k;
  if (second == n) return false;
  if (wanted == 2) return true;
  for (std::size_t k = second + 1; k < n; ++k)
    if (!same_point(pos, cols[0], cols[k]) && !same_point(pos, cols[second], cols[k]))
      return true;
  return false;
}

}  // namespace

int read_points(dense2D<double> const& pos, curve const& c, point_list& pts) {
  std::size_t n = c.indices.size();
  // The range test must come first, since finite_point reads the column. End controls are checked
  // here too.
  for (std::size_t k = 0; k < n; ++k)
    if (c.indices[k] >= pos.cols() || !finite_point(pos, c.indices[k])) return -2;
  bool const spline = c.kind != curve_kind::polyline;
  bool const controls = spline && !c.closed && c.ends == spline_ends::tangent;
  std::size_t first = 0;
  if (controls) {
    // Two controls and at least two points between them.
    if (n < 4) return -2;
    first = 1;
    n -= 1;  // the end control
  }
  // A closed curve listed with its seam twice reads it once.
  bool const seam_twice = c.closed && n >= 2 && same_point(pos, c.indices[0], c.indices[n - 1]);
  if (seam_twice) n -= 1;
  // Also stops an empty list, before columns[0] and columns[count - 1] are read below.
  if (n < first + 2) return -2;
  std::size_t const count = n - first;
  pts.columns = c.indices.sub_vector(first, count);
  if (seam_twice) pts.columns_around = c.indices.sub_vector(first, count + 1);
  pts.first = first;
  pts.closed = c.closed;
  pts.start_control = controls ? c.indices[0] : pts.columns[0];
  pts.end_control = controls ? c.indices[c.indices.size() - 1] : pts.columns[count - 1];
  // pts is already filled here, so its contents count only when 0 is returned. A closed A B A
  // passes the count test above but fails here.
  if (!has_distinct_points(pos, pts.columns, c.closed ? 3 : 2)) return -2;
  return 0;
}

int point_params_by_chords(dense2D<double> const& pos, point_list const& pts,
                            dense1D<double, 8>& params) {
  std::size_t const n = pts.columns.size();
  // A closed curve gets one more entry for the chord back to the first point: a unit square gives
  // 0, 1, 2, 3, 4.
  std::size_t const entries = pts.closed ? n + 1 : n;
  if (!params.resize(entries)) return -199;
  int const dim = static_cast<int>(pos.rows());
  params[0] = 0;
  for (std::size_t k = 1; k < entries; ++k)
    params[k] = params[k - 1] + point_distance(dim, pos.col(pts.columns[k - 1]),
                                               pos.col(pts.columns[k < n ? k : 0]));
  // Finite coordinates can still overflow a distance or the sum; that carries through to the last
  // entry, so testing it covers them all.
  return std::isfinite(params[entries - 1]) ? 0 : -2;
}

}  // namespace tavix::filum::detail
