// Adaptive sampling, level by level: the midpoints of all open intervals are
// evaluated in one call and each interval is then kept or halved.
#include "nurbs/detail/curve_samples.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "frame/status.h"
#include "kernel/geometry.h"

namespace tavix::filum::detail {
namespace {

/// Whether the sums of an interval's differences meet the limits (lengths
/// and sag in the units the sums were taken in).
inline bool sums_fit(double uu, double vv, double uv, double cc, double uc, double min_length,
                     double max_length, double sag, SampleLimits const& limits) {
  double const length = std::sqrt(uu) + std::sqrt(vv);
  if (length < min_length) return true;
  if (length > max_length) return false;
  double const sag2 = cc > 0 ? uu - uc * uc / cc : uu;
  if (sag2 > sag * sag) return false;
  // The turning, twice the angle between u and v, is within the limit when
  // that angle's cosine is at least cos(turn / 2).
  if (limits.turn >= 2 * M_PI) return true;
  return uv >= limits.cos_half_turn * std::sqrt(uu * vv);
}

/// interval_fits for differences u, v, c whose products would leave the
/// range of doubles: measured shifted near 1, the limits with them.
[[gnu::noinline]] bool shifted_fit(double* u, double* v, double* c, int dim, int shift,
                                   SampleLimits const& limits) {
  double uu = 0, vv = 0, uv = 0, cc = 0, uc = 0;
  for (int i = 0; i < dim; ++i) {
    u[i] = std::ldexp(u[i], shift);
    v[i] = std::ldexp(v[i], shift);
    c[i] = std::ldexp(c[i], shift);
    uu += u[i] * u[i];
    vv += v[i] * v[i];
    uv += u[i] * v[i];
    cc += c[i] * c[i];
    uc += u[i] * c[i];
  }
  return sums_fit(uu, vv, uv, cc, uc, std::ldexp(limits.min_length, shift),
                  std::ldexp(limits.length, shift), std::ldexp(limits.sag, shift), limits);
}

/// Whether interval (a, b) with midpoint m meets the limits.
bool interval_fits(double const* a, double const* m, double const* b, int dim,
                   SampleLimits const& limits) {
  double u[3], v[3], c[3];
  double uu = 0, vv = 0, uv = 0, cc = 0, uc = 0, largest = 0, place = 0;
  for (int i = 0; i < dim; ++i) {
    place = std::max(place, std::fabs(m[i]));
    u[i] = m[i] - a[i];
    v[i] = b[i] - m[i];
    c[i] = b[i] - a[i];
    uu += u[i] * u[i];
    vv += v[i] * v[i];
    uv += u[i] * v[i];
    cc += c[i] * c[i];
    uc += u[i] * c[i];
    largest = std::max(largest, std::max(std::fabs(u[i]), std::fabs(v[i])));
  }
  // Differences within the rounding of the coordinates point anywhere: an
  // interval whose points coincide to it has no shape to refine (a
  // rational leg whose weights crowd most of its parameter onto one end
  // read such noise as turning, and sampled millions of times).
  if (largest <= kPointRounding * place) return true;
  // The sag squares squares (uc * uc): differences beyond 1e-75 or 1e75 are
  // measured again shifted.
  int const shift = shift_beyond(largest, 1e75);
  if (shift != 0) return shifted_fit(u, v, c, dim, shift, limits);
  return sums_fit(uu, vv, uv, cc, uc, limits.min_length, limits.length, limits.sag, limits);
}

}  // namespace

int sample_curve(CurveEvaluation& curve, double const* cuts, std::size_t n_cuts,
                 SampleLimits const& limits, double length, CurveSamples& out) {
  // Intervals are kept no longer than the length limit (unless below the
  // least length): the count they need along the curve is known at once.
  double const step = std::fmax(limits.length, limits.min_length);
  if (step > 0 && step < DBL_MAX && length / step > static_cast<double>(kMaxCurveSamples))
    return status::out_of_memory;
  int const dim = curve.dim();
  std::size_t const d = static_cast<std::size_t>(dim);
  double const domain = curve.last() - curve.first();

  // The initial samples: each interval between cuts in equal parts.
  dense1D<double, 8> t;
  std::size_t initial = 1;
  for (std::size_t c = 0; c + 1 < n_cuts; ++c) {
    double const share = (cuts[c + 1] - cuts[c]) / domain;
    std::size_t parts = static_cast<std::size_t>(std::ceil(share * kInitialParts));
    if (parts < kInitialSplits) parts = kInitialSplits;
    initial += parts;
    if (initial > kMaxCurveSamples) return status::out_of_memory;
  }
  if (!t.reserve(initial)) return status::out_of_memory;
  for (std::size_t c = 0; c + 1 < n_cuts; ++c) {
    double const share = (cuts[c + 1] - cuts[c]) / domain;
    std::size_t parts = static_cast<std::size_t>(std::ceil(share * kInitialParts));
    if (parts < kInitialSplits) parts = kInitialSplits;
    for (std::size_t j = 0; j < parts; ++j)
      (void)t.push_back(cuts[c] + (cuts[c + 1] - cuts[c]) * (static_cast<double>(j) / parts));
  }
  (void)t.push_back(cuts[n_cuts - 1]);

  dense2D<double> P(d, t.size());
  dense1D<std::uint8_t, 8> open(t.size() - 1, 1);
  if (P.empty() || open.empty()) return status::out_of_memory;
  int s = curve.points(t.data(), t.size(), P.data());
  if (s != status::ok) return s;

  dense1D<double, 8> tm, next_t;
  dense2D<double> pm, next_P;
  dense1D<std::uint8_t, 8> next_open;
  for (;;) {
    std::size_t const M = t.size();
    std::size_t k = 0;
    for (std::size_t i = 0; i + 1 < M; ++i) k += open[i];
    if (k == 0) break;
    if (M + k > kMaxCurveSamples) return status::out_of_memory;
    if (!tm.resize(k) || !pm.resize(d, k)) return status::out_of_memory;
    for (std::size_t i = 0, j = 0; i + 1 < M; ++i)
      if (open[i]) tm[j++] = 0.5 * (t[i] + t[i + 1]);
    s = curve.points(tm.data(), k, pm.data());
    if (s != status::ok) return s;

    if (!next_t.resize(M + k) || !next_P.resize(d, M + k) || !next_open.resize(M + k - 1))
      return status::out_of_memory;
    std::size_t w = 0;
    for (std::size_t i = 0, j = 0; i + 1 < M; ++i) {
      next_t[w] = t[i];
      for (std::size_t r = 0; r < d; ++r) next_P(r, w) = P(r, i);
      if (!open[i]) {
        next_open[w++] = 0;
        continue;
      }
      // Narrow also when its midpoint rounds onto an end: a few units in
      // the last place wide, the interval cannot be split any further.
      bool const narrow =
          t[i + 1] - t[i] <= kNarrowestSample * domain || !(tm[j] > t[i] && tm[j] < t[i + 1]);
      bool const fits = narrow || interval_fits(P.col(i), pm.col(j), P.col(i + 1), dim, limits);
      next_open[w] = fits ? 0 : 1;
      ++w;
      next_t[w] = tm[j];
      for (std::size_t r = 0; r < d; ++r) next_P(r, w) = pm(r, j);
      next_open[w] = fits ? 0 : 1;
      ++w;
      ++j;
    }
    next_t[w] = t[M - 1];
    for (std::size_t r = 0; r < d; ++r) next_P(r, w) = P(r, M - 1);
    std::swap(t, next_t);
    std::swap(P, next_P);
    std::swap(open, next_open);
  }
  out.t = t;
  out.points = P;
  return status::ok;
}

}  // namespace tavix::filum::detail
