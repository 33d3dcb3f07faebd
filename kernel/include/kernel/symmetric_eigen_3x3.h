// Eigen-decomposition of a symmetric 3 x 3 matrix without LAPACK: the fast
// path for 3D metrics, which would otherwise cost a LAPACK call (packed
// tridiagonal reduction and QR iteration, several times slower on a matrix
// this small).
#pragma once

namespace tavix::filum::detail {

/// Eigenvalues and unit eigenvectors of the symmetric matrix packed upper
/// triangle column by column (a11, a12, a22, a13, a23, a33), the layout of
/// 3D metrics: the closed form of the characteristic cubic, kept when its
/// residuals and orthonormality pass a check at rounding level, otherwise
/// cyclic Jacobi rotations. A matrix that is diagonal to rounding gives its
/// diagonal exactly.
/// @param[in]  M       6 packed entries.
/// @param[out] lambda  3 eigenvalues, ascending.
/// @param[out] V       3 x 3 column-major; column k the unit eigenvector of
///                     lambda[k], the columns orthonormal.
/// @return true when the decomposition is as accurate as LAPACK's: every
///         eigenvalue within a few units in the last place of the largest
///         magnitude, every residual |M v - lambda v| and every departure
///         from orthonormality likewise. False when an entry is not finite,
///         when the largest magnitude lies outside [2^-1000, 2^1000] (the
///         range where the matrix can be scaled to about 1 exactly; a zero
///         matrix is fine), when an eigenvalue overflows, or when the rotations have not
///         brought the off-diagonal part below rounding within the sweep
///         limit; the outputs are then unspecified and the caller falls back
///         to LAPACK.
bool symmetric_eigen_3x3(double const* M, double* lambda, double* V);

/// \overload The same by Jacobi rotations alone, the path that
/// symmetric_eigen_3x3 takes when its closed form fails its check (close
/// eigenvalues); slower on general matrices, exposed for its tests.
bool jacobi_eigen_3x3(double const* M, double* lambda, double* V);

}  // namespace tavix::filum::detail
