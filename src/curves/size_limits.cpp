// Step "limit": the largest size, the curvature limits (relative sag,
// chordal and angular tolerance) and the gradation bound, applied to the
// sizes of the samples.
#include <cfloat>
#include <cmath>

#include "curves/detail/curve_geometry.h"
#include "curves/detail/pipeline.h"
#include "spline/detail/spline_segment.h"

namespace tavix::filum::detail {
namespace {

// The curvature limits are a first guess that verification corrects edge
// by edge; aiming a little inside the tolerance spares most corrections.
constexpr double kGuessShare = 0.8;

// Lengths along a smooth curve are measured on the chords of its samples,
// and nodes follow those chords in the parameter: the curve's own length
// between two nodes can fall short of the chords' by a fraction of a
// percent where the parameter's speed dips. Grading a little more steeply
// than asked keeps the bound on the curve itself.
constexpr double kSampledGradeShare = 0.99;

// The least size a limit may set.
constexpr double kLeastSize = DBL_MIN;

// Passes of the gradation sweep around a closed curve: the first carries a
// small size all the way round, the second settles the samples it passed
// before it reached them.
constexpr int kClosedGradePasses = 2;

}  // namespace

void grade_sizes(sampled_curve const& samples, double g, bool closed, dense1D<double, 8>& sizes) {
  if (!(g < DBL_MAX)) return;
  if (!samples.chords_are_curve) g *= kSampledGradeShare;
  std::size_t const n = sizes.size();
  int const dim = static_cast<int>(samples.pos.rows());
  auto gap = [&](std::size_t a, std::size_t b) {
    return point_distance(dim, samples.pos.col(samples.chain[a]), samples.pos.col(samples.chain[b]));
  };
  int const passes = closed ? kClosedGradePasses : 1;
  for (int p = 0; p < passes; ++p) {
    for (std::size_t j = 1; j < n; ++j)
      sizes[j] = std::fmin(sizes[j], sizes[j - 1] + g * gap(j - 1, j));
    if (closed) sizes[0] = sizes[n - 1] = std::fmin(sizes[0], sizes[n - 1]);
    for (std::size_t j = n - 1; j-- > 0;)
      sizes[j] = std::fmin(sizes[j], sizes[j + 1] + g * gap(j, j + 1));
    if (closed) sizes[0] = sizes[n - 1] = std::fmin(sizes[0], sizes[n - 1]);
  }
}

void limit_sizes(sampled_curve const& samples, curve_options const& options, bool closed,
                 dense1D<double, 8>& sizes) {
  std::size_t const n = sizes.size();
  double const floor = options.min_size;
  bool const by_curvature =
      options.relative_sag > 0 || options.chordal_error > 0 || options.angular_error > 0;
  double* const h = sizes.data();
  for (std::size_t j = 0; j < n; ++j) {
    // Comparisons rather than fmin and fmax: the sizes are numbers here,
    // and this loop runs once per sample of a curve of millions.
    double size = h[j] < options.max_size ? h[j] : options.max_size;
    if (by_curvature) {
      double const k = curvature_at(samples, j);
      if (options.relative_sag > 0)
        size = std::fmin(size, std::fmax(floor, chordal_size(-options.relative_sag, k)));
      if (options.chordal_error > 0)
        size = std::fmin(size, std::fmax(floor, chordal_size(kGuessShare * options.chordal_error, k)));
      if (options.angular_error > 0 && k > 0)
        size = std::fmin(size, std::fmax(floor, kGuessShare * options.angular_error / k));
    }
    // A limit whose formula underflows (a relative sag of 1e-300 on a
    // sharp bend) gives no size at all, which the size law would read as
    // "no limit": the least normal size stands for it.
    h[j] = size > kLeastSize ? size : kLeastSize;
  }
  if (closed) sizes[0] = sizes[n - 1] = std::fmin(sizes[0], sizes[n - 1]);
  grade_sizes(samples, options.gradation, closed, sizes);
}

}  // namespace tavix::filum::detail
