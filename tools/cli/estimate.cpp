/*
 * Measures a polyline point by point and adds up how many elements its size field asks for, so
 * that a caller can refuse an oversized run before meshing. Each segment contributes its length
 * over a mean size, or the average of its lengths in the two end metrics. Unusable sizes turn the
 * sum into NaN without stopping the walk, while overflow ends it with a message, leaving the
 * totals unfinished.
 */
#include "estimate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "text_format.h"

namespace filum_cli {
namespace {

// Length of the vector `d` measured by a packed metric: sqrt(d' M d).
double metric_length(double const* m, int width, double const* d) {
  // Packed order is xx, xy, yy, then xz, yz, zz; off-diagonal entries are stored once, hence the
  // factor 2.
  double q = m[0] * d[0] * d[0] + 2 * m[1] * d[0] * d[1] + m[2] * d[1] * d[1];
  if (width == 6) q += 2 * m[3] * d[0] * d[2] + 2 * m[4] * d[1] * d[2] + m[5] * d[2] * d[2];
  return q > 0 ? std::sqrt(q) : std::numeric_limits<double>::quiet_NaN();
}

bool valid_size(double h) { return h > 0 && std::isfinite(h); }

double largest_coordinate(filum_tool::PointTable const& t) {
  double big = 0;
  for (double c : t.coords) big = std::max(big, std::abs(c));
  return big;
}

}  // namespace

double graded_count(double length, double h0, double h1) {
  // The logarithmic mean of the end sizes is the mean size of the linear law;
  // for nearly equal sizes it is their average, which the quotient would
  // only blur by rounding.
  double const spread = std::abs(h1 - h0);
  // Equal sizes must take the average, since the quotient would be 0/0. For sizes 1 and 2 the mean
  // is 1/ln 2, about 1.443, so a length of 10 counts about 6.93 elements.
  double const mean = spread <= 1e-6 * std::max(h0, h1) ? 0.5 * (h0 + h1)
                                                          : (h1 - h0) / std::log(h1 / h0);
  return length / mean;
}

CountEstimate estimate_count(filum_tool::PointTable const& t, std::vector<double> const& field,
                             int width, std::string const& name) {
  CountEstimate e;
  int const dim = t.dim;
  std::size_t const n = t.count();
  double& length = e.length;
  // Written as j + 1 < n because n - 1 would wrap around for an empty table.
  for (std::size_t j = 0; j + 1 < n; ++j) {
    double d[3] = {0, 0, 0}, d2 = 0;
    for (int k = 0; k < dim; ++k) {
      d[k] = t.coords[(j + 1) * dim + k] - t.coords[j * dim + k];
      d2 += d[k] * d[k];
    }
    // Squares overflow long before coordinates do: a difference of 1e200 is finite, its square is
    // not.
    if (!std::isfinite(d2)) {
      e.overflow = name + ":" + std::to_string(t.source_lines[j]) + "-" +
                   std::to_string(t.source_lines[j + 1]) +
                   ": the squared distance between these two points overflows (coordinates up "
                   "to " +
                   filum_tool::brief(largest_coordinate(t)) +
                   "); scale the coordinates down, for instance to kilometres";
      return e;
    }
    double const len = std::sqrt(d2);
    length += len;
    if (width == 1) {
      double const h0 = field[j], h1 = field[j + 1];
      if (!valid_size(h0) || !valid_size(h1)) {
        e.elements = std::numeric_limits<double>::quiet_NaN();
        // NaN survives every later addition, so the walk goes on only to complete the length for
        // the overflow checks.
        continue;
      }
      e.elements += len > 0 ? graded_count(len, h0, h1) : 0.0;
    } else if (width > 1) {
      e.elements += 0.5 * (metric_length(&field[j * width], width, d) +
                           metric_length(&field[(j + 1) * width], width, d));
    }
  }
  // The spline measures its chain by the square of its length.
  if (!std::isfinite(length * length)) {
    e.overflow = name + ": the length of the polyline (" + filum_tool::brief(length) +
                 ") overflows when squared; scale the coordinates down";
    return e;
  }
  // A NaN sum is not infinite, so invalid sizes pass through here with no overflow text.
  if (std::isinf(e.elements))
    e.overflow = name + ": the size-measured length (the polyline's length " +
                 filum_tool::brief(length) +
                 " over its sizes) overflows; give larger sizes or scale the coordinates";
  return e;
}

std::string too_many_elements(double estimate, unsigned int max_elements,
                              std::string const& what) {
  return "about " + filum_tool::brief(estimate, 3) + " elements estimated (" + what +
         "), more than --max-elements " + std::to_string(max_elements) +
         "; give larger sizes, or raise --max-elements";
}

}  // namespace filum_cli
