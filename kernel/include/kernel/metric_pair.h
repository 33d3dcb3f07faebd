// Interpolation between two metrics M0 (fraction 0) and M1 (fraction 1) in
// the basis that diagonalizes both: along each common direction the size
// varies linearly with the fraction, and the metric is rebuilt from the
// interpolated sizes. A pair is prepared once per edge and evaluated at the
// fraction where each node falls.
#pragma once

#include <cfloat>

#include "kernel/geometry.h"
#include "kernel/size_laws.h"
#include "kernel/metric_algebra.h"
#include "kernel/reduction.h"

namespace tavix::filum::detail {

/// The prepared interpolation between M0 and M1: unit common directions P
/// (column-major), W = P^{-T}, and the eigenvalues lambda0_k = p_k^T M0 p_k
/// and lambda1_k = p_k^T M1 p_k, so that M0 = sum_k lambda0_k w_k w_k^T and
/// M1 = sum_k lambda1_k w_k w_k^T. Plain data.
template <int dim>
struct metric_pair {
  double P[dim * dim];
  double W[dim * dim];
  double lambda0[dim];
  double lambda1[dim];
};

namespace pair_impl {

// W = P^{-T}; false (W unspecified) when P is singular.
template <int dim>
bool inverse_transpose(double const* P, double* W) {
  if constexpr (dim == 2) {
    double const det = P[0] * P[3] - P[1] * P[2];
    if (det == 0) return false;
    W[0] = P[3] / det;
    W[1] = -P[2] / det;
    W[2] = -P[1] / det;
    W[3] = P[0] / det;
    return true;
  } else {
    double det;
    inverse_transpose_3x3(P, W, det);
    return det != 0;
  }
}

template <int dim>
bool simultaneous_reduction(double const* M0, double const* M1, double* mu, double* P) {
  if constexpr (dim == 2) {
    return simultaneous_reduction_2d(M0, M1, mu, P, true);
  } else {
    return simultaneous_reduction_3d(M0, M1, mu, P, true);
  }
}

template <int dim>
void clear(metric_pair<dim>& pair) {
  for (double& x : pair.P) x = 0;
  for (double& x : pair.W) x = 0;
  for (double& x : pair.lambda0) x = 0;
  for (double& x : pair.lambda1) x = 0;
}

}  // namespace pair_impl

/// Fills every field of `pair` from the simultaneous reduction of M0 and M1,
/// whatever the signs of the eigenvalues. False, with every field 0, when M0
/// cannot be factored or the common basis is singular.
/// Metrics whose entries lie beyond 1e100 (or below 1e-100) are reduced as
/// M / 4^e, brought near 1 by a power of two (exact), so that the reduction's
/// products neither overflow nor underflow; the common basis serves both, and
/// the eigenvalues are multiplied back by 4^e.
template <int dim>
bool reduce_metric_pair(metric_pair<dim>& pair, double const* M0, double const* M1) {
  constexpr int packed = packed_size<dim>;
  double largest = 0;
  for (int k = 0; k < packed; ++k)
    largest = std::fmax(largest, std::fmax(std::fabs(M0[k]), std::fabs(M1[k])));
  int const e = largest > 1e100 || (largest < 1e-100 && largest > 0) ? std::ilogb(largest) / 2 : 0;
  double S0[packed], S1[packed];
  for (int k = 0; k < packed; ++k) {
    S0[k] = e == 0 ? M0[k] : std::ldexp(M0[k], -2 * e);
    S1[k] = e == 0 ? M1[k] : std::ldexp(M1[k], -2 * e);
  }
  double mu[dim];
  if (!pair_impl::simultaneous_reduction<dim>(S0, S1, mu, pair.P) ||
      !pair_impl::inverse_transpose<dim>(pair.P, pair.W)) {
    pair_impl::clear(pair);
    return false;
  }
  for (int k = 0; k < dim; ++k) {
    pair.lambda0[k] = metric_form<dim>(pair.P + dim * k, S0);
    pair.lambda1[k] = pair.lambda0[k] * mu[k];
    if (e != 0) {
      pair.lambda0[k] = std::ldexp(pair.lambda0[k], 2 * e);
      pair.lambda1[k] = std::ldexp(pair.lambda1[k], 2 * e);
    }
  }
  return true;
}

/// Prepares the interpolation from M0 to M1 (packed). True when every
/// eigenvalue of both along the common directions lies strictly between 0
/// and DBL_MAX; a failed reduction zeroes the pair.
template <int dim>
bool prepare_metric_pair(metric_pair<dim>& pair, double const* M0, double const* M1) {
  if (!reduce_metric_pair(pair, M0, M1)) return false;
  for (int k = 0; k < dim; ++k) {
    if (!(pair.lambda0[k] > 0 && pair.lambda0[k] < DBL_MAX)) return false;
    if (!(pair.lambda1[k] > 0 && pair.lambda1[k] < DBL_MAX)) return false;
  }
  return true;
}

/// The metric at fraction t (not clamped) of a prepared pair, packed into M:
/// the size along each common direction goes linearly from its value in M0
/// to its value in M1. False, with M all zero, when the pair's eigenvalues
/// are not valid.
template <int dim>
bool interpolate_metric_pair(metric_pair<dim> const& pair, double t, double* M) {
  constexpr int packed = packed_size<dim>;
  if (!valid_eigenvalues<dim>(pair.lambda0) ||
      !valid_eigenvalues<dim>(pair.lambda1)) {
    for (int k = 0; k < packed; ++k) M[k] = 0;
    return false;
  }
  double h0[dim], h1[dim], h[dim], lambda[dim];
  eigenvalues_to_sizes<dim>(pair.lambda0, h0);
  eigenvalues_to_sizes<dim>(pair.lambda1, h1);
  for (int k = 0; k < dim; ++k) h[k] = interpolate_size(h0[k], h1[k], t);
  sizes_to_eigenvalues<dim>(h, lambda);
  // Eigenvalues beyond 1e100 are rebuilt scaled by a power of two (exact)
  // and the metric scaled back, so that the products of the rebuild do not
  // overflow into inf - inf.
  double largest = 0;
  for (int k = 0; k < dim; ++k) largest = std::fmax(largest, lambda[k]);
  int const e = largest > 1e100 ? std::ilogb(largest) : 0;
  if (e != 0)
    for (int k = 0; k < dim; ++k) lambda[k] = std::ldexp(lambda[k], -e);
  rebuild_metric<dim>(lambda, pair.W, M);
  if (e != 0)
    for (int k = 0; k < packed; ++k) M[k] = std::ldexp(M[k], e);
  return true;
}

}  // namespace tavix::filum::detail
