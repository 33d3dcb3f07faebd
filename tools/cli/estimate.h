// Before meshing: how many elements the sizes ask for, and which quantity
// overflows when the points are too far apart to be measured.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "point_file.h"

namespace filum_cli {

/// The size-measured length of the polyline through the table's points.
struct CountEstimate {
  /// Elements the field asks for: the sum over the segments of their length
  /// over the logarithmic mean of their end sizes (with metrics, of their
  /// lengths measured by the end metrics, averaged). NaN when a size or
  /// metric is not valid, which the library then reports.
  double elements = 0;
  /// The length of the polyline, in file order.
  double length = 0;
  /// Empty, or the quantity that overflows, with the file lines involved.
  std::string overflow;
};

/// Measures the polyline of `table` under `field`: `width` values per point
/// (1: sizes, 3 or 6: packed metrics, 0: none, which checks the overflow
/// only). `name` is the file name in messages.
CountEstimate estimate_count(filum_tool::PointTable const& table, std::vector<double> const& field,
                             int width, std::string const& name);

/// The element count of a straight path of `length` graded from size h0 to
/// h1 by the linear size law: length over the logarithmic mean of h0 and h1.
double graded_count(double length, double h0, double h1);

/// The text of a refused run: "about N elements estimated (WHAT), more than
/// --max-elements M; ...".
std::string too_many_elements(double estimate, unsigned int max_elements, std::string const& what);

}  // namespace filum_cli
