// The checks of mesh_curve's options and the names of what each status
// rejects: one table serves the library, the Python errors and the
// command-line messages.
#include <cfloat>
#include <cmath>

#include "curves/detail/pipeline.h"

namespace tavix::filum {
namespace {

// Option k (from 1) of curve_options, in member order.
char const* const kOptionNames[] = {
    "size",          "sizes",         "metrics",   "size_at",  "min_size", "max_size",
    "relative_sag",  "chordal_error", "angular_error", "gradation", "feature_angle",
    "keep",          "nefs_min",      "nefs_max",  "even",     "law",
};
// Taken from the table, so a name added there widens the range that curve_status_name accepts; its
// place must match the option's number.
constexpr int kOptionCount = static_cast<int>(sizeof(kOptionNames) / sizeof(kOptionNames[0]));
constexpr double kPi = 3.14159265358979323846;

// NaN fails the first comparison and infinity the second.
bool finite_non_negative(double x) { return x >= 0 && x < HUGE_VAL; }
bool positive_size(double x) { return x > 0 && x < HUGE_VAL; }

}  // namespace

char const* curve_status_name(int status) {
  switch (status) {
    case -1:
      return "pos";
    case -2:
      return "curve";
    case -4:
      return "result";
    case -199:
      return "storage";
    default:
      break;
  }
  // Option k has status -300 - k: -304 gives k = 4, "size_at", and -316 gives "law". Other values,
  // 0 and -317 among them, give an empty string.
  int const k = -300 - status;
  return k >= 1 && k <= kOptionCount ? kOptionNames[k - 1] : "";
}

namespace detail {

// Returns the status of the first option refused, in member order, or 0. `entries` is how many
// leading positions of the per-point arrays must be present and valid; longer arrays are accepted.
int check_options(curve_options const& o, curve_source const& source, std::size_t entries) {
  int const dim = source.dim();
  if (!positive_size(o.size)) return curve_option_status(1);
  if (!o.sizes.empty() &&
      (o.sizes.size() < entries || !retis::are_valid_metrics(o.sizes.sub_vector(0, entries))))
    return curve_option_status(2);
  if (!o.metrics.empty()) {
    // A symmetric matrix has dim (dim + 1) / 2 distinct entries: 3 in 2D, 6 in 3D.
    std::size_t const rows = dim == 2 ? 3 : 6;
    if (o.metrics.rows() != rows || o.metrics.cols() < entries ||
        !retis::are_valid_metrics(o.metrics.sub_matrix(0, 0, rows, entries)))
      return curve_option_status(3);
  }
  if (!finite_non_negative(o.min_size)) return curve_option_status(5);
  if (!positive_size(o.max_size)) return curve_option_status(6);
  if (!finite_non_negative(o.relative_sag)) return curve_option_status(7);
  if (!finite_non_negative(o.chordal_error)) return curve_option_status(8);
  if (!finite_non_negative(o.angular_error)) return curve_option_status(9);
  // Refuses NaN and negative values but lets infinity through, unlike the checks above.
  if (!(o.gradation >= 0)) return curve_option_status(10);
  // DBL_MAX is accepted as a special value outside the range of angles.
  if (o.feature_angle != DBL_MAX && !(o.feature_angle >= 0 && o.feature_angle <= kPi))
    return curve_option_status(11);
  std::size_t const first = source.point_position(0);
  std::size_t const points = source.point_count();
  for (std::size_t i = 0; i < o.keep.size(); ++i) {
    std::size_t const p = o.keep[i];
    // Tested before the subtraction, which would wrap around for p < first. With first = 0 and 4
    // points, an open curve accepts 0 to 3 and a closed one also 4, if `entries` reaches that far.
    if (p < first || p >= entries) return curve_option_status(12);
    std::size_t const k = p - first;
    if (source.closed() ? k > points : k >= points) return curve_option_status(12);
  }
  if (o.nefs_min == 0 || o.nefs_min > o.nefs_max) return curve_option_status(13);
  if (o.law.kind != law_kind::sizes) return curve_option_status(16);
  return 0;
}

}  // namespace detail
}  // namespace tavix::filum
