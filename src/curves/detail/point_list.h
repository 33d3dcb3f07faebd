// The points of a curve as the caller lists them, checked once for every
// curve kind: columns of pos, finite coordinates, enough distinct points,
// the seam of a closed curve read once.
#pragma once

#include <filum_curves.h>

#include <cstddef>

namespace tavix::filum::detail {

struct point_list {
  /// Columns of pos of the curve's points in order (a closed curve's seam
  /// once; a spline's tangent controls not included): a view of
  /// curve.indices from position `first` on.
  dense1D<unsigned int, 8> columns;
  /// For a closed curve listed with its seam again at the end: the columns
  /// with that last entry (a point equal to the seam), else empty.
  dense1D<unsigned int, 8> columns_around;
  std::size_t first = 0;
  /// Tangent controls of an open spline with tangent ends (columns of pos),
  /// else the end points themselves.
  unsigned int start_control = 0;
  unsigned int end_control = 0;
  bool closed = false;
};

/// Reads and checks the points of `c`: 0, -2 or -199.
int read_points(dense2D<double> const& pos, curve const& c, point_list& pts);

/// Chord-length parameters of the points: 0 at the first, then the running
/// sum of the distances; a closed curve gets one more entry, its length
/// around. 0, -2 when the length overflows, or -199.
int point_params_by_chords(dense2D<double> const& pos, point_list const& pts,
                            dense1D<double, 8>& params);

}  // namespace tavix::filum::detail
