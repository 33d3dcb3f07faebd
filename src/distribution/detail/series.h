// Logarithms of the sums and functions the laws solve with, written so that
// nothing overflows (lengths over first cells up to 1e600), nothing cancels
// for ratios within an ulp of 1, and nothing divides 0 by 0.
#pragma once

#include <cmath>

namespace tavix::filum::detail {

constexpr double kLn2 = 0.69314718055994530942;

/// ln(e^t - 1) for t > 0, without overflow for large t.
inline double log_expm1(double t) {
  return t > 40 ? t + std::log1p(-std::exp(-t)) : std::log(std::expm1(t));
}

/// ln(1 + e^y), without overflow for large y.
inline double softplus(double y) {
  return y > 0 ? y + std::log1p(std::exp(-y)) : std::log1p(std::exp(y));
}

/// ln(e^a + e^b).
inline double log_add(double a, double b) {
  double const hi = a >= b ? a : b;
  double const lo = a >= b ? b : a;
  return hi + std::log1p(std::exp(lo - hi));
}

/// ln of 1 + rho + ... + rho^(n-1), the length of n cells of a progression
/// of ratio rho >= 0 whose first cell is 1. Near rho = 1 the closed form
/// (rho^n - 1) / (rho - 1) divides two vanishing numbers; written with
/// expm1 and log1p of e = rho - 1 (exact for rho in [0.5, 2]) it keeps
/// full precision there.
inline double log_geometric_sum(double rho, double n) {
  if (rho == 1) return std::log(n);
  if (rho == 0) return 0;
  double const e = rho - 1;
  double const t = n * std::log1p(e);
  if (e > 0) return log_expm1(t) - std::log(e);
  return std::log(-std::expm1(t)) - std::log(-e);
}

/// ln sinh(x) for x > 0, without overflow.
inline double log_sinh(double x) {
  return x > 20 ? x - kLn2 + std::log1p(-std::exp(-2 * x)) : std::log(std::sinh(x));
}

/// ln cosh(x) for x >= 0, without overflow.
inline double log_cosh(double x) {
  return x > 20 ? x - kLn2 + std::log1p(std::exp(-2 * x)) : std::log(std::cosh(x));
}

}  // namespace tavix::filum::detail
