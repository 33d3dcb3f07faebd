// Reading a NURBS curve from the JSON text of `filum nurbs`.
#pragma once

#include <tavix/dense.h>

#include <string>

namespace filum_tool {

/// The members of a NURBS file, as given: make_nurbs judges their values.
struct NurbsInput {
  int degree = 0;
  tavix::dense1D<double, 8> knots;
  /// dim x n, dim 2 or 3.
  tavix::dense2D<double> control_points;
  /// Empty when the file gives none (or null).
  tavix::dense1D<double, 8> weights;
  /// Parameters to keep as nodes; empty when the file gives none (or null).
  tavix::dense1D<double, 8> breaks;
};

/// Reads {"degree": p, "knots": [...], "control_points": [[x, y(, z)], ...],
/// "weights": [...], "breaks": [...]} from `text` (weights and breaks
/// optional); other members are ignored. `degree` must be an integer that an
/// int holds, `knots`, `weights` and `breaks` arrays of numbers, `control_points` a non-empty array
/// of points of 2 or 3 numbers, all of the first point's count.
///
/// On failure returns false, leaves `input` as it was, and sets `error` to
/// "NAME:LINE:COLUMN: problem" for text that is not JSON, or to
/// "NAME: member: problem" (member such as knots[3] or control_points[2][0])
/// for JSON that is not such an object, or to "NAME: storage could not be
/// had" when its arrays do not fit in memory.
bool read_nurbs(std::string const& text, std::string const& name, NurbsInput& input,
                std::string& error);

}  // namespace filum_tool
