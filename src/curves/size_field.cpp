// Step "size": the caller's size field on the samples, the smallest of every
// source given (a constant, a size or metric per point, a size function).
#include <cfloat>
#include <cmath>

#include "curves/detail/pipeline.h"
#include "kernel/size_laws.h"

namespace tavix::filum::detail {
namespace {

constexpr int kSizeFunctionStatus = curve_option_status(4);

// Fraction of the way from point k to point k + 1 at parameter t.
double fraction(dense1D<double, 8> const& pp, std::size_t k, double t) {
  double const a = pp[k], b = pp[k + 1];
  double w = b > a ? (t - a) / (b - a) : 0;
  if (!(w > 0)) w = 0;
  if (w > 1) w = 1;
  return w;
}

// The size a packed metric prescribes along the unit direction u: 1 /
// sqrt(u^T M u); DBL_MAX where it prescribes nothing.
double metric_size(int dim, double const* u, double const* M) {
  double const q = dim == 2 ? metric_form_2d(u, M) : metric_form_3d(u, M);
  return q > 0 ? 1 / std::sqrt(q) : DBL_MAX;
}

// Calls `per_sample(j, k, w)` for every sample j between point k and point
// k + 1 at the fraction w of the way (the last sample at w = 1 of the last
// segment).
template <class F>
void along_points(curve_source const& source, sampled_curve const& samples, F&& per_sample) {
  dense1D<double, 8> const& pp = source.point_params();
  std::size_t const segments = pp.size() - 1;
  for (std::size_t k = 0; k < segments; ++k) {
    std::size_t const end =
        k + 1 == segments ? samples.params.size() : sample_of_point(samples, k + 1);
    for (std::size_t j = sample_of_point(samples, k); j < end; ++j)
      per_sample(j, k, fraction(pp, k, samples.params[j]));
  }
}

int apply_size_function(sampled_curve const& samples, size_function const& f,
                        dense1D<double, 8>& sizes) {
  std::size_t const n = samples.params.size();
  std::size_t const dim = samples.pos.rows();
  dense2D<double> points(dim, n);
  dense1D<double, 8> values(n, 0.0);
  if (points.cols() != n || values.size() != n) return -199;
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < dim; ++i) points(i, j) = samples.pos(i, samples.chain[j]);
  if (f(points, values) != 0 || values.size() != n) return kSizeFunctionStatus;
  for (std::size_t j = 0; j < n; ++j) {
    if (!(values[j] > 0)) return kSizeFunctionStatus;  // NaN included
    sizes[j] = std::fmin(sizes[j], values[j]);
  }
  return 0;
}

}  // namespace

int size_samples(curve_source const& source, sampled_curve const& samples,
                 curve_options const& options, dense1D<double, 8>& sizes) {
  std::size_t const n = samples.params.size();
  sizes.clear();
  if (!sizes.resize(n, options.size)) return -199;
  std::size_t const points = source.point_count();
  auto position = [&](std::size_t k) { return source.point_position(k % points); };
  if (!options.sizes.empty()) {
    along_points(source, samples, [&](std::size_t j, std::size_t k, double w) {
      double const h = interpolate_size(options.sizes[position(k)], options.sizes[position(k + 1)], w);
      sizes[j] = std::fmin(sizes[j], h);
    });
  }
  if (!options.metrics.empty()) {
    int const dim = source.dim();
    auto size_at = [&](std::size_t j, std::size_t k) {
      return metric_size(dim, samples.tangents.col(j), options.metrics.col(position(k)));
    };
    along_points(source, samples, [&](std::size_t j, std::size_t k, double w) {
      sizes[j] = std::fmin(sizes[j], interpolate_size(size_at(j, k), size_at(j, k + 1), w));
    });
  }
  if (options.size_at) return apply_size_function(samples, options.size_at, sizes);
  return 0;
}

}  // namespace tavix::filum::detail
