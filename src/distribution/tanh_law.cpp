// Two-sided stretching. u(xi) is evaluated in the cancellation-free form
//   u = sinh(d xi) / (2 sinh(d/2) cosh(d (1/2 - xi)))        (tanh spreading)
//   u = sin(d xi) / (2 sin(d/2) cos(d (1/2 - xi)))            (tan spreading)
// for xi <= 1/2; u(1 - xi) = 1 - u(xi) gives the other half from the same
// value, measured from the far end, so the small cells at both ends keep
// their relative precision.
#include "distribution/detail/tanh_law.h"

#include <tavix/dense.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "distribution/detail/mirrored_fill.h"
#include "distribution/detail/root_finding.h"
#include "distribution/detail/series.h"

namespace tavix::filum::detail {
namespace {

constexpr double kPi = 3.14159265358979323846;

// ln(2a) closer than this to ln(2/n) is the uniform spreading: d would be
// below 1e-7, where u differs from xi by less than a rounding.
constexpr double kUniformSpread = 1e-15;

// Doublings of the stretching's upper end: d stays below -ln(a) n / (n - 2)
// <= 3 * 745 for any representable a, below 2^12.
constexpr int kMaxStretchDoublings = 12;

// Past the count of uniform spreading, counts are tried up to this many
// times it: beyond, the end cells are more than 16 times the mean cell, and
// the cells next to them, squeezed by the tan spreading, no longer approach
// them in size; a bound still unmet there is taken as met by no count.
constexpr double kPastUniform = 16;

// Doubling the count of a smooth spreading halves the logarithm of its
// largest neighbouring ratio (the ratios are 1 + O(1/n)). A doubling that
// keeps more than this share of it has met the floor that the two end
// cells set, and the bound below that floor is met by no count.
constexpr double kLeastFall = 0.9;

// Above this step of the stretching per cell the exponentials of the tanh
// spreading change by more than e per cell, and counts are small (n <= 2d):
// every node is evaluated directly.
constexpr double kSteepStep = 0.5;

struct ends {
  double log_2a;  // ln(2 u(1/n))
  double mobius;  // A
};

bool end_conditions(double h0, double h1, double length, ends& e) {
  double const p0 = h0 / length;
  double const p1 = h1 / length;
  double const lp0 = std::log(h0) - std::log(length);
  double const lp1 = std::log(h1) - std::log(length);
  double const log_g = 0.5 * (lp0 + lp1 - std::log1p(-p0) - std::log1p(-p1));
  e.log_2a = kLn2 + log_g - softplus(log_g);
  e.mobius = std::exp(0.5 * (lp1 - lp0 + std::log1p(-p0) - std::log1p(-p1)));
  return std::isfinite(e.log_2a) && is_positive_finite(e.mobius);
}

// The stretching d of a count n >= 3 from ln(2a); see tanh_solution.
double stretching(double n, double log_2a) {
  double const log_uniform = std::log(2 / n);
  if (std::fabs(log_2a - log_uniform) <= kUniformSpread) return 0;
  double const tiny = 1e-300;
  if (log_2a < log_uniform) {
    // ln of sinh(d/n) / (sinh(d/2) cosh(d (1/2 - 1/n))) falls from ln(2/n)
    // at d = 0 towards -infinity.
    auto residual = [&](double d) {
      return log_sinh(d / n) - log_sinh(d / 2) - log_cosh(d * (0.5 - 1 / n)) - log_2a;
    };
    double hi = 1;
    for (int k = 0; k < kMaxStretchDoublings && residual(hi) > 0; ++k) hi *= 2;
    return bisect_root(residual, tiny, hi);
  }
  // The tan spreading: the same ratio with sin and cos rises from ln(2/n)
  // at d = 0 to 0 at d = pi, and a < 1/2 since h0 + h1 < L.
  auto residual = [&](double d) {
    return std::log(std::sin(d / n)) - std::log(std::sin(d / 2)) -
           std::log(std::cos(d * (0.5 - 1 / n))) - log_2a;
  };
  return -bisect_root(residual, tiny, kPi);
}

law_fault solve_for_count(double h0, double h1, std::uint64_t n, double length,
                          tanh_solution& out) {
  ends e{};
  if (!end_conditions(h0, h1, length, e)) return law_fault::first;
  out = tanh_solution{};
  out.summary.cells = n;
  out.mobius = e.mobius;
  out.stretching = stretching(static_cast<double>(n), e.log_2a);
  return law_fault::none;
}

// The largest neighbouring ratio of n cells, filled into `work`.
law_fault trial_ratio(tanh_law const& law, std::uint64_t n, double length,
                      dense1D<double, 8>& work, tanh_solution& solved, double& ratio) {
  law_fault const fault = solve_for_count(law.first, law.last, n, length, solved);
  if (fault != law_fault::none) return fault;
  if (!work.resize(static_cast<std::size_t>(n + 1))) return law_fault::storage;
  fill_tanh(solved, length, work.data());
  ratio = largest_neighbour_ratio(work.data(), n);
  return law_fault::none;
}

// The shortest length that cells from h0 to h1 can fill with neighbouring
// ratios within r: from the larger end cell H the cells can shrink at most
// by r per cell until they reach the smaller h, so any line holds at least
// H, H / r, ..., H / r^(m-1) (m the steps from H to h) and h. A shorter
// length meets the bound with no count, and is refused before any trial.
double shortest_within(double h0, double h1, double r) {
  double const big = std::fmax(h0, h1);
  double const small = std::fmin(h0, h1);
  double const steps = std::ceil(std::log(big / small) / std::log(r));
  // big (1 - r^-steps) / (1 - 1 / r): the shrinking cells, then the small end.
  double const shrinking = big * -std::expm1(-steps * std::log(r)) / -std::expm1(-std::log(r));
  return shrinking + small;
}

// The least count within the ratio bound. The ratio falls as the count
// grows, fastest up to the count of uniform u (n = 1/a); past it the tan
// spreading squeezes the inner cells and it rises again sooner or later.
// The count is doubled from 3 until the bound holds, then bisected; a
// doubling past 1/a whose ratio does not fall, one past kPastUniform / a,
// or one that lowers the ratio's logarithm by less than a tenth means that
// no count holds the bound. Each trial is a fill: about log2(n)
// fills of up to 2n cells.
law_fault derive_count(tanh_law const& law, double length, double log_2a, tanh_solution& out) {
  if (length < shortest_within(law.first, law.last, law.ratio)) return law_fault::ratio;
  double const natural = std::exp(kLn2 - log_2a);
  dense1D<double, 8> work;
  tanh_solution trial;
  double ratio = 0;
  double previous = HUGE_VAL;
  std::uint64_t below = 2;  // largest count known to break the bound
  std::uint64_t n = 3;
  for (;;) {
    law_fault const fault = trial_ratio(law, n, length, work, trial, ratio);
    if (fault != law_fault::none) return fault;
    if (ratio <= law.ratio) break;
    if (static_cast<double>(n) > natural &&
        (!(ratio < previous) || static_cast<double>(n) > kPastUniform * natural))
      return law_fault::ratio;
    if (std::log(ratio) > kLeastFall * std::log(previous)) return law_fault::ratio;
    if (n >= kMaxLawCells) return law_fault::too_many;
    previous = ratio;
    below = n;
    n = std::min<std::uint64_t>(2 * n, kMaxLawCells);
  }
  tanh_solution best = trial;
  std::uint64_t above = n;  // least count known to keep the bound
  while (above - below > 1) {
    std::uint64_t const mid = below + (above - below) / 2;
    law_fault const fault = trial_ratio(law, mid, length, work, trial, ratio);
    if (fault != law_fault::none) return fault;
    if (ratio <= law.ratio) {
      above = mid;
      best = trial;
    } else {
      below = mid;
    }
  }
  out = best;
  return law_fault::none;
}

}  // namespace

law_fault solve_tanh(tanh_law const& law, double length, tanh_solution& out) {
  if (!is_positive_finite(length)) return law_fault::length;
  if (!is_positive_finite(law.first) || !(law.first < length) ||
      !(law.first / length >= DBL_MIN))
    return law_fault::first;
  if (!is_positive_finite(law.last) || !(law.last < length) ||
      !(law.last >= kSmallestFarCell * length) || !(law.first + law.last < length))
    return law_fault::last;
  if (law.count != 0 && (law.count < 3 || law.count > kMaxLawCells)) return law_fault::count;
  if (law.count != 0) return solve_for_count(law.first, law.last, law.count, length, out);
  if (!(law.ratio > 1 && law.ratio <= DBL_MAX)) return law_fault::ratio;
  ends e{};
  if (!end_conditions(law.first, law.last, length, e)) return law_fault::first;
  return derive_count(law, length, e.log_2a, out);
}

namespace {

// u = part / (part + rest), with 1 - u = rest / (part + rest) kept apart so
// that it does not cancel where u is near 1.
struct spread_value {
  double part;
  double rest;
};

// u(i/n) for i = 1, 2, ... in order, from F = e^(-d (1 - 2 xi)) and
// D = 1 - e^(-2 d xi). Along a block from node k0, F = F(k0) e^(2 d j / n)
// and D = D(k0) + (1 - D(k0)) (1 - e^(-2 d j / n)), sums of positive terms
// that cannot cancel, from a table of the block's steps. Blocks start at
// node 1, so F is never taken at xi = 0, where e^(-d) may underflow.
class tanh_spread {
 public:
  tanh_spread(double d, double n, std::uint64_t steps)
      : d_(d), inv_n_(1 / n), steep_(2 * d / n > kSteepStep), inv_full_(1 / -std::expm1(-d)) {
    if (steep_) return;
    std::uint64_t const entries = steps < kBlockSteps ? steps : kBlockSteps;
    for (std::uint64_t j = 0; j < entries; ++j) {
      double const t = 2 * d * static_cast<double>(j) / n;
      grow_[j] = std::exp(t);
      gain_[j] = -std::expm1(-t);
    }
  }

  spread_value at(std::uint64_t i) {
    std::uint64_t const j = (i - 1) % kBlockSteps;
    double f, g;
    if (steep_ || j == 0) {
      double const xi = static_cast<double>(i) * inv_n_;
      f = base_f_ = std::exp(-d_ * (1 - 2 * xi));
      g = base_g_ = -std::expm1(-2 * d_ * xi);
    } else {
      f = base_f_ * grow_[j];
      g = base_g_ + (1 - base_g_) * gain_[j];
    }
    return {f * g * inv_full_, 1 + f - f * g * inv_full_};
  }

 private:
  double d_, inv_n_;
  bool steep_;
  double inv_full_;
  double base_f_ = 0, base_g_ = 0;
  double grow_[kBlockSteps];
  double gain_[kBlockSteps];
};

// u(i/n) of the tan form from the rotation by d/n:
// sin(d xi) / (2 sin(d/2) (cos(d/2) cos(d xi) + sin(d/2) sin(d xi))).
class tan_spread {
 public:
  tan_spread(double d, double n, std::uint64_t steps)
      : angle_(d / n, steps), half_c_(std::cos(d / 2)), half_s_(std::sin(d / 2)) {}
  spread_value at(std::uint64_t) {
    double c = 0, s = 0;
    angle_.next(c, s);
    double const whole = 2 * half_s_ * (half_c_ * c + half_s_ * s);
    return {s, whole - s};
  }

 private:
  rotation_steps angle_;
  double half_c_, half_s_;
};

template <class Spread>
void fill_with(Spread& spread, double mobius, std::uint64_t n, double length, double* x) {
  double const a = mobius;
  fill_from_both_ends(n, length, x, [&](std::uint64_t i, double& near, double& far) {
    // Node i is x(u); node n - i is x(1 - u), whose distance from the end
    // is L A u / (A u + (1 - u)). Taken from the end while that distance is
    // below half the length, from the start beyond (a large A pulls most
    // nodes to the start), so no abscissa is the difference of two large
    // numbers.
    spread_value const u = spread.at(i);
    near = length * (u.part / (u.part + a * u.rest));
    double const inv_far = 1 / (a * u.part + u.rest);
    double const from_end = length * (a * u.part) * inv_far;
    far = from_end <= length / 2 ? length - from_end : length * u.rest * inv_far;
  });
}

struct uniform_spread {
  std::uint64_t n;
  spread_value at(std::uint64_t i) const {
    return {static_cast<double>(i), static_cast<double>(n - i)};
  }
};

}  // namespace

void fill_tanh(tanh_solution const& solved, double length, double* x) {
  std::uint64_t const n = solved.summary.cells;
  double const nd = static_cast<double>(n);
  if (solved.stretching > 0) {
    tanh_spread spread(solved.stretching, nd, n / 2);
    fill_with(spread, solved.mobius, n, length, x);
  } else if (solved.stretching < 0) {
    tan_spread spread(-solved.stretching, nd, n / 2);
    fill_with(spread, solved.mobius, n, length, x);
  } else {
    uniform_spread spread{n};
    fill_with(spread, solved.mobius, n, length, x);
  }
}

}  // namespace tavix::filum::detail
