// Bracketed root finding for the laws' unknowns (ratios, stretching
// parameters): bisection that cannot leave its bracket, so a solve never
// diverges, overflows or loops, however close to 1 a ratio is.
#pragma once

#include <cmath>

namespace tavix::filum::detail {

/// Enough halvings to shrink any bracket of doubles to two neighbouring
/// doubles: a geometric split takes at most 12 steps to bring the ends of
/// a bracket within a factor 2 (2^11 binades cover every positive double),
/// an arithmetic split at most 1100 more from [0, DBL_MAX].
constexpr int kMaxBisections = 1200;

/// A root of the monotone function f in [lo, hi] (f(lo) and f(hi) of opposite
/// signs, or one of them 0), to the last bit: of the two neighbouring doubles
/// that end the bisection, the one with the smaller |f|. The bracket is split
/// at its geometric mean while its ends are positive and more than a factor 2
/// apart (a root near 1e-300 is found in a few dozen steps), at its midpoint
/// otherwise.
template <class F>
double bisect_root(F const& f, double lo, double hi) {
  double const f_lo = f(lo);
  if (f_lo == 0) return lo;
  bool const lo_negative = f_lo < 0;
  for (int step = 0; step < kMaxBisections; ++step) {
    double const mid = (lo > 0 && hi > 2 * lo) ? std::sqrt(lo) * std::sqrt(hi) : lo + (hi - lo) / 2;
    if (!(mid > lo && mid < hi)) break;
    double const f_mid = f(mid);
    if (f_mid == 0) return mid;
    if ((f_mid < 0) == lo_negative) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  // Of the two neighbouring doubles, the one with the smaller residual.
  return std::fabs(f(lo)) <= std::fabs(f(hi)) ? lo : hi;
}

}  // namespace tavix::filum::detail
