// The linear size law between two neighbouring nodes, turned into numbers:
// the metric length of a segment, the rounding of a metric length to a whole
// element count, and the inverse map from a fraction of the metric length to
// a fraction of the geometric length. Every mesher of the library rests on
// these functions, so their constants, thresholds and operation orders are
// fixed: changing one changes where every node lands.
#pragma once

#include <cmath>
#include <limits>

namespace tavix::filum::detail {

/// Logarithmic mean (M - m) / ln(M / m) of a and b; the smaller argument when
/// it is not positive. Sizes whose ratio overflows (1e-300 against 1e300)
/// take the logarithms one by one, so every pair of valid sizes has a finite
/// mean.
inline double logarithmic_mean(double a, double b) {
  double const m = a <= b ? a : b;
  double const M = a <= b ? b : a;
  if (!(m > 0)) return m;
  // Equal finite sizes: the expansion below evaluates to m exactly (x and y
  // are 0), so skip its divisions; uniform sizes take this path everywhere.
  if (M == m && m <= std::numeric_limits<double>::max()) return m;
  double const x = (M - m) / m;
  if (!(x <= std::numeric_limits<double>::max())) return (M - m) / (std::log(M) - std::log(m));
  if (x >= 0.1) return m * x / std::log(1 + x);
  // Below a relative difference of 0.1, ln(1 + x) cancels: use the fourth
  // order expansion of x / ln(1 + x) instead (19/15 is its last coefficient).
  double const y = x / 2;
  return m * (1 + y * (1 - (y / 3) * (1 - y * (1 - 1.2666666666666666 * y))));
}

/// Number of elements of the linear size law from h0 to h1 that fit on a
/// segment of length len; 0 when the mean size is not positive.
inline double normalized_edge_length(double len, double h0, double h1) {
  double const L = logarithmic_mean(h0, h1);
  return L > 0 ? len / L : 0;
}

/// ((b/a)^x - 1) / ((b/a) - 1) as a function of x for fixed sizes a and b:
/// for a whole x = n the sum 1 + r + ... + r^(n-1) of the progression of
/// ratio r = b/a; for 0 <= x <= 1 the fraction of a segment's length reached
/// after the fraction x of its metric length, clamped into [0, 1]. A ratio
/// that overflows or underflows (sizes 1e-300 and 1e300) is kept as its
/// logarithm L, with the same sum written (e^(xL) - 1) / (e^L - 1) in forms
/// that stay finite. Everything that depends on the sizes alone (the ratio,
/// the choice of form, its constants) is worked out once on construction, so
/// a segment that receives several nodes pays for it once; the value at x is
/// the same to the last bit whether the sum is prepared once or per node.
class geometric_progression {
 public:
  geometric_progression(double a, double b) : r_(b / a) {
    if (!(r_ >= std::numeric_limits<double>::min() && r_ <= std::numeric_limits<double>::max())) {
      form_ = form::logarithmic;
      L_ = std::log(b) - std::log(a);
      denominator_ = L_ > 0 ? std::expm1(-L_) : std::expm1(L_);
    } else if (0.999 <= r_ && r_ <= 1.001) {
      form_ = form::expansion;
      double const e = r_ - 1;
      e2_ = e / 2;
      e3_ = e / 3;
      e4_ = e / 4;
    } else {
      form_ = form::power;
      denominator_ = r_ - 1;
    }
  }

  double operator()(double x) const {
    double S;
    if (form_ == form::logarithmic) {
      S = L_ > 0 ? std::exp((x - 1) * L_) * (std::expm1(-x * L_) / denominator_)
                 : std::expm1(x * L_) / denominator_;
    } else if (form_ == form::expansion) {
      // Near r = 1 the closed form divides two vanishing quantities: use the
      // binomial expansion of ((1 + e)^x - 1) / e to the third power of e.
      S = x * (1 + e2_ * (x - 1) * (1 + e3_ * (x - 2) * (1 + e4_ * (x - 3))));
    } else {
      S = (std::pow(r_, x) - 1) / denominator_;
    }
    // Sizes that set no ratio (0 and 0, or NaN) grade nothing: equal steps.
    if (std::isnan(S) && !std::isnan(x)) S = x;
    if (0 <= x && x <= 1) {
      if (S < 0) S = 0;
      if (S > 1) S = 1;
    }
    return S;
  }

 private:
  enum class form { logarithmic, expansion, power };
  double r_;
  form form_ = form::power;
  double L_ = 0;                     // logarithmic: ln(b) - ln(a)
  double denominator_ = 0;           // logarithmic: e^(-|L|) - 1; power: r - 1
  double e2_ = 0, e3_ = 0, e4_ = 0;  // expansion: (r - 1) / 2, / 3, / 4
};

/// The progression's sum at x for the sizes a and b (geometric_progression).
inline double geometric_sum(double x, double a, double b) { return geometric_progression(a, b)(x); }

/// The size at the fraction t of the way from size a to size b under the
/// linear size law: a + (b - a) t, and b itself at t = 1. Without that end
/// case sizes far apart (1e300 and 0.5) lose b in the difference, and the
/// end of the segment would get a size of 0, which is no size.
inline double interpolate_size(double a, double b, double t) {
  if (t == 1) return b;
  double const d = b - a;
  // Sizes near opposite largest doubles (or a difference that overflows in
  // an extrapolation) blend instead, which stays finite.
  if (d == 0 && std::isinf(t)) return a;  // equal sizes stay, however far out
  return std::isinf(d) ? (1 - t) * a + t * b : a + d * t;
}

/// The largest multiple of k that an unsigned count can hold.
inline unsigned round_to_multiple_limit(unsigned k) {
  if (k == 0) k = 1;
  return (std::numeric_limits<unsigned>::max() / k) * k;
}

/// x rounded to a multiple of k (k >= 1) at the geometric mean of the two
/// neighbouring multiples, so every x in (0, k) gives k and only 0 gives 0.
/// Values that do not fit in an unsigned count (huge, +infinity or NaN)
/// saturate to round_to_multiple_limit(k); negative values give 0.
inline unsigned round_to_multiple(double x, unsigned k) {
  if (k == 0) k = 1;
  unsigned const top = round_to_multiple_limit(k);
  if (std::isnan(x) || x >= static_cast<double>(top)) return top;
  if (!(x > 0)) return 0;
  double const kd = k;
  double const lo = std::trunc(x / kd) * kd;
  double const hi = lo + kd;
  return static_cast<unsigned>(x * x > lo * hi ? hi : lo);
}

/// Quadratic form u^T M u of a packed 2D metric (m11, m12, m22).
inline double metric_form_2d(double const* u, double const* M) {
  return M[0] * u[0] * u[0] + 2 * M[1] * u[0] * u[1] + M[2] * u[1] * u[1];
}

/// Quadratic form u^T M u of a packed 3D metric (m11, m12, m22, m13, m23, m33).
inline double metric_form_3d(double const* u, double const* M) {
  return M[0] * u[0] * u[0] + 2 * M[1] * u[0] * u[1] + M[2] * u[1] * u[1] +
         2 * M[3] * u[0] * u[2] + 2 * M[4] * u[1] * u[2] + M[5] * u[2] * u[2];
}

/// The form of the dimension `dim` (2 or 3).
template <int dim>
double metric_form(double const* u, double const* M) {
  if constexpr (dim == 2) {
    return metric_form_2d(u, M);
  } else {
    return metric_form_3d(u, M);
  }
}

}  // namespace tavix::filum::detail
