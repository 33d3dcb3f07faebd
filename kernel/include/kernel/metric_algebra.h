// Operations on one 2D or 3D metric tensor: conversions between sizes and
// eigenvalues, eigen-decomposition, rebuilding from eigenpairs and bounding
// between a least and a greatest size.
//
// A metric is packed as its lower triangle row by row, element (i, j) with
// i >= j at index i(i+1)/2 + j: (m11, m12, m22) in 2D and (m11, m12, m22,
// m13, m23, m33) in 3D, which is also the upper-triangle column packing that
// LAPACK calls 'U'. Eigenvectors are dim x dim column-major, column k being
// the vector of eigenvalue k. An eigenvalue lambda asks for edges of length
// 1/sqrt(lambda) along its vector.
#pragma once

#include <cfloat>
#include <cmath>

namespace tavix::filum::detail {

namespace metric_impl {

// Sizes below sqrt(DBL_MIN) would square to a denormal and those above
// sqrt(DBL_MAX) would overflow: they map to the ends of the eigenvalue range.
constexpr double sqrt_dbl_min = 1.4916681462400413e-154;
constexpr double sqrt_dbl_max = 1.3407807929942596e+154;

inline double size_to_eigenvalue(double h) {
  if (h < sqrt_dbl_min) return DBL_MAX;
  if (h > sqrt_dbl_max) return 0;
  return 1 / (h * h);
}

inline double eigenvalue_to_size(double lambda) {
  if (lambda == 0) return DBL_MAX;
  if (lambda == DBL_MAX) return 0;
  return 1 / std::sqrt(lambda);
}

template <int dim>
void sizes_to_eigenvalues(double const* h, double* lambda) {
  for (int k = 0; k < dim; ++k) lambda[k] = size_to_eigenvalue(h[k]);
}

template <int dim>
void eigenvalues_to_sizes(double const* lambda, double* h) {
  for (int k = 0; k < dim; ++k) h[k] = eigenvalue_to_size(lambda[k]);
}

template <int dim>
bool valid_eigenvalues(double const* lambda) {
  for (int k = 0; k < dim; ++k)
    if (!(lambda[k] > 0 && lambda[k] < DBL_MAX)) return false;
  return true;
}

// M(i, j) = sum_k lambda_k V(i, k) V(j, k), lower triangle row by row.
template <int dim>
void rebuild_metric(double const* lambda, double const* V, double* M) {
  for (int i = 0, n = 0; i < dim; ++i) {
    for (int j = 0; j <= i; ++j, ++n) {
      double s = 0;
      for (int k = 0; k < dim; ++k) s += lambda[k] * V[i + dim * k] * V[j + dim * k];
      M[n] = s;
    }
  }
}

// The eigenvalue range [L, U] of a metric whose sizes lie in [hmin, hmax];
// a non-positive bound sets no limit on its side.
inline void eigenvalue_bounds(double hmin, double hmax, double& U, double& L) {
  U = hmin > 0 ? 1 / (hmin * hmin) : DBL_MAX;
  L = hmax > 0 ? 1 / (hmax * hmax) : 0;
}

// Caps each eigenvalue at U, then raises it to L (L wins when L > U).
// True when some eigenvalue moved.
template <int dim>
bool bound_eigenvalues(double* lambda, double U, double L) {
  bool moved = false;
  for (int k = 0; k < dim; ++k) {
    if (lambda[k] > U) {
      lambda[k] = U;
      moved = true;
    }
    if (lambda[k] < L) {
      lambda[k] = L;
      moved = true;
    }
  }
  return moved;
}

template <int dim>
void identity(double* V) {
  for (int k = 0; k < dim * dim; ++k) V[k] = 0;
  for (int k = 0; k < dim; ++k) V[k * (dim + 1)] = 1;
}

}  // namespace metric_impl

/// sizes_to_eigenvalues<dim>(h, lambda): eigenvalues 1/h^2 of the sizes h;
/// sizes too small to square give DBL_MAX (so does a negative size), sizes
/// too large give 0.
using metric_impl::sizes_to_eigenvalues;

/// eigenvalues_to_sizes<dim>(lambda, h): sizes 1/sqrt(lambda); 0 gives
/// DBL_MAX (no limit) and DBL_MAX gives 0.
using metric_impl::eigenvalues_to_sizes;

/// valid_eigenvalues<dim>(lambda): true when every eigenvalue lies strictly
/// between 0 and DBL_MAX.
using metric_impl::valid_eigenvalues;

/// Eigenvalues l1 <= l2 of [[a, b], [b, c]]; true when both are finite.
inline bool metric_eigenvalues_2d(double a, double b, double c, double& l1, double& l2) {
  double const det = a * c - b * b;
  double const r = std::sqrt((a - c) * (a - c) + 4 * b * b);
  l1 = ((a + c) - r) * 0.5;
  l2 = l1 + r;
  // The difference ((a + c) - r) loses the small eigenvalue when the two
  // differ by many orders of magnitude; the determinant recovers it.
  if (std::fabs(l2) * 1e-12 > std::fabs(l1)) {
    l1 = det / l2;
  } else if (std::fabs(l2) < std::fabs(l1) * 1e-12) {
    l2 = det / l1;
  }
  return std::isfinite(l1) && std::isfinite(l2);
}

/// Eigenpairs of [[a, b], [b, c]]: l1 <= l2, e1 the vector of l1 (of unit
/// length when `normalize`), e2 = e1 turned a quarter to the left. A multiple
/// of the identity (within rounding) gets the axes. False when the
/// eigenvalues are not finite.
inline bool metric_eigen_2d(double a, double b, double c, double& l1, double& l2,
                            double* e1, double* e2, bool normalize) {
  if (!metric_eigenvalues_2d(a, b, c, l1, l2)) return false;
  // Of the two rows of (M - l1 I), take the better conditioned one.
  double const d0 = l1 - a;
  double const d1 = l1 - c;
  double q;
  if (d1 * d1 <= d0 * d0) {
    e1[0] = b;
    e1[1] = d0;
    q = b * b + d0 * d0;
  } else {
    e1[0] = d1;
    e1[1] = b;
    q = d1 * d1 + b * b;
  }
  double const scale = a * a > c * c ? a * a : c * c;
  if (scale * 1e-24 < q) {
    if (normalize) {
      double const len = std::sqrt(q);
      e1[0] /= len;
      e1[1] /= len;
    }
  } else {
    e1[0] = 1;
    e1[1] = 0;
  }
  e2[0] = -e1[1];
  e2[1] = e1[0];
  return true;
}

/// Eigenvalues (ascending) and unit eigenvectors (column-major 3 x 3) of a
/// packed 3D metric, by LAPACK's packed symmetric solver; false when it
/// reports a failure or an eigenvalue is not finite.
bool metric_eigen_3d(double const* M, double* lambda, double* V);

/// rebuild_metric<dim>(lambda, V, M): the packed metric sum_k lambda_k v_k
/// v_k^T of eigenpairs.
using metric_impl::rebuild_metric;

namespace metric_impl {
template <int dim>
bool decompose(double const* M, double* lambda, double* V) {
  if constexpr (dim == 2) {
    return metric_eigen_2d(M[0], M[1], M[2], lambda[0], lambda[1], V, V + 2, true);
  } else {
    return metric_eigen_3d(M, lambda, V);
  }
}

/// Outcome of bounding the eigenvalues of a metric in place.
enum class bounded { undecomposable, unchanged, changed };

// Bounds the eigenvalues of M into [L, U] and rebuilds M when one moved;
// M is untouched when it cannot be decomposed or nothing moved.
template <int dim>
bounded bound_metric_eigenvalues(double* M, double U, double L) {
  double lambda[dim], V[dim * dim];
  if (!decompose<dim>(M, lambda, V)) return bounded::undecomposable;
  if (!bound_eigenvalues<dim>(lambda, U, L)) return bounded::unchanged;
  rebuild_metric<dim>(lambda, V, M);
  return bounded::changed;
}

template <int dim>
bool clamp_metric(double* M, double hmin, double hmax) {
  double U, L;
  eigenvalue_bounds(hmin, hmax, U, L);
  bounded const outcome = bound_metric_eigenvalues<dim>(M, U, L);
  if (outcome != bounded::undecomposable) return outcome == bounded::changed;
  // Nothing can be read from the metric: ask for the least size allowed on
  // every axis.
  double lambda[dim], V[dim * dim];
  for (int k = 0; k < dim; ++k) lambda[k] = U;
  identity<dim>(V);
  rebuild_metric<dim>(lambda, V, M);
  return true;
}
}  // namespace metric_impl

/// Bounds the sizes that M prescribes into [hmin, hmax]: eigenvalues above
/// 1/hmin^2 are lowered to it (hmin <= 0: no least size), then eigenvalues
/// below 1/hmax^2 raised to it (hmax <= 0: no greatest size). A metric that
/// cannot be decomposed becomes isotropic with the largest eigenvalue
/// allowed. True when M was changed; M is untouched otherwise.
/// clamp_metric<dim>(M, hmin, hmax).
using metric_impl::clamp_metric;

}  // namespace tavix::filum::detail
