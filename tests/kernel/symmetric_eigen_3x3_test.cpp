// The Jacobi eigensolver against LAPACK's packed symmetric solver: a table of
// hard matrices, then random ones with condition numbers from 1 to 1e12 and
// repeated eigenvalues. Eigenvectors are compared through the projectors
// onto groups of eigenvalues separated from the rest by at least a hundredth
// of the largest magnitude: within a group the vectors are not determined by
// the matrix (any basis of a repeated eigenvalue's space will do, and nearby
// eigenvalues move their vectors by rounding over the gap), the group's
// space is.
#include "kernel/symmetric_eigen_3x3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

extern "C" void dspev_(char const* jobz, char const* uplo, int const* n, double* ap, double* w,
                       double* z, int const* ldz, double* work, int* info, std::size_t jobz_len,
                       std::size_t uplo_len);

using tavix::filum::detail::jacobi_eigen_3x3;
using tavix::filum::detail::symmetric_eigen_3x3;

namespace {

constexpr double kTolerance = 1e-12;
constexpr double kGroupGap = 1e-2;  // relative to the largest magnitude

void lapack_eigen(double const* M, double* lambda, double* V) {
  double ap[6];
  std::copy(M, M + 6, ap);
  char const jobz = 'V', uplo = 'U';
  int const n = 3, ldz = 3;
  double work[9];
  int info = 0;
  dspev_(&jobz, &uplo, &n, ap, lambda, V, &ldz, work, &info, 1, 1);
  ASSERT_EQ(info, 0);
}

double entry(double const* M, int i, int j) {
  static constexpr int packed[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};
  return M[packed[i][j]];
}

using Solver = bool (*)(double const*, double*, double*);
struct Named {
  char const* name;
  Solver solve;
};
/// The closed form with its fallback, and the fallback alone (which the
/// closed form would otherwise hide on most matrices).
constexpr Named kSolvers[] = {{"closed form or Jacobi", symmetric_eigen_3x3},
                              {"Jacobi alone", jacobi_eigen_3x3}};

/// Checks one matrix against LAPACK, every error measured against the
/// largest eigenvalue magnitude (1 for the zero matrix).
void expect_matches_lapack(double const* M) {
  for (Named const& solver : kSolvers) {
    SCOPED_TRACE(solver.name);
    double lf[3], Vf[9], lr[3], Vr[9];
    ASSERT_TRUE(solver.solve(M, lf, Vf));
    lapack_eigen(M, lr, Vr);
    double norm = 0;
    for (double l : lr) norm = std::max(norm, std::fabs(l));
    double const unit = norm > 0 ? norm : 1;

    EXPECT_LE(lf[0], lf[1]);
    EXPECT_LE(lf[1], lf[2]);
    for (int k = 0; k < 3; ++k) EXPECT_LE(std::fabs(lf[k] - lr[k]), kTolerance * unit) << k;

    // Residuals |M v - lambda v| and orthonormality.
    for (int k = 0; k < 3; ++k) {
      double const* v = Vf + 3 * k;
      for (int i = 0; i < 3; ++i) {
        double mv = 0;
        for (int j = 0; j < 3; ++j) mv += entry(M, i, j) * v[j];
        EXPECT_LE(std::fabs(mv - lf[k] * v[i]), kTolerance * unit) << "residual " << k;
      }
      for (int l = 0; l < 3; ++l) {
        double dot = 0;
        for (int i = 0; i < 3; ++i) dot += v[i] * Vf[3 * l + i];
        EXPECT_LE(std::fabs(dot - (k == l ? 1.0 : 0.0)), kTolerance) << "orthonormal " << k << l;
      }
    }

    // Groups of LAPACK's eigenvalues, split where the gap exceeds kGroupGap.
    for (int first = 0; first < 3;) {
      int last = first;
      while (last + 1 < 3 && lr[last + 1] - lr[last] < kGroupGap * unit) ++last;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          double pf = 0, pr = 0;
          for (int k = first; k <= last; ++k) {
            pf += Vf[3 * k + i] * Vf[3 * k + j];
            pr += Vr[3 * k + i] * Vr[3 * k + j];
          }
          EXPECT_LE(std::fabs(pf - pr), kTolerance)
              << "projector of eigenvalues " << first << ".." << last << " entry " << i << j;
        }
      first = last + 1;
    }
  }
}

/// Packed Q diag(lambda) Q^T.
void compose(double const (&Q)[3][3], double const* lambda, double* M) {
  static constexpr int rows[6] = {0, 0, 1, 0, 1, 2}, cols[6] = {0, 1, 1, 2, 2, 2};
  for (int e = 0; e < 6; ++e) {
    double s = 0;
    for (int k = 0; k < 3; ++k) s += Q[rows[e]][k] * lambda[k] * Q[cols[e]][k];
    M[e] = s;
  }
}

/// A uniformly distributed rotation, from a random unit quaternion.
void random_rotation(std::mt19937_64& rng, double (&Q)[3][3]) {
  std::normal_distribution<double> normal;
  double q[4], len = 0;
  for (double& x : q) x = normal(rng), len += x * x;
  len = std::sqrt(len);
  double const w = q[0] / len, x = q[1] / len, y = q[2] / len, z = q[3] / len;
  double const R[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                          {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                          {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
  std::copy(&R[0][0], &R[0][0] + 9, &Q[0][0]);
}

}  // namespace

TEST(JacobiEigen3x3, MatchesLapackOnHardMatrices) {
  struct Row {
    char const* name;
    double M[6];  // a11, a12, a22, a13, a23, a33
  } const rows[] = {
      {"zero", {0, 0, 0, 0, 0, 0}},
      {"identity", {1, 0, 1, 0, 0, 1}},
      {"diagonal, unsorted", {3, 0, 1, 0, 0, 2}},
      {"diagonal, 1e24 apart", {1, 0, 1e-12, 0, 0, 1e12}},
      {"one plane coupled", {2, 1, 2, 0, 0, 2}},
      {"all ones: a double zero", {1, 1, 1, 1, 1, 1}},
      {"off-diagonal below rounding", {1, 1e-20, 1, 0, 1e-19, 2}},
      {"indefinite, zero diagonal", {0, 1, 0, 0, 0, 0}},
      {"negative definite", {-4, 1, -3, 0.5, 0.25, -2}},
      {"near 1e300", {2e300, 1e300, 2e300, 0, 0, 2e300}},
      {"near 1e-300", {2e-300, 1e-300, 2e-300, 0, 0, 2e-300}},
      {"metric of sizes 1e-6 and 1 across", {1e12, 1e12 - 1, 1e12, 0, 0, 1}},
      {"triple eigenvalue, rounded", {1 + 1e-16, 1e-16, 1, -1e-16, 0, 1 - 1e-16}},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.name);
    expect_matches_lapack(r.M);
  }
}

TEST(JacobiEigen3x3, DiagonalMatrixGivesItsEntriesExactly) {
  // Sizes 0.1, 1 and 100 as a metric: the small eigenvalue must not pick up
  // rounding of the large one.
  double const M[6] = {100, 0, 1, 0, 0, 1e-4};
  for (Named const& solver : kSolvers) {
    SCOPED_TRACE(solver.name);
    double l[3], V[9];
    ASSERT_TRUE(solver.solve(M, l, V));
    EXPECT_EQ(l[0], 1e-4);
    EXPECT_EQ(l[1], 1);
    EXPECT_EQ(l[2], 100);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(std::fabs(V[3 * k + (k == 0 ? 2 : k == 1 ? 1 : 0)]), 1);
  }
}

TEST(JacobiEigen3x3, DeclinesWhatItCannotGuarantee) {
  double const rows[][6] = {
      {NAN, 0, 1, 0, 0, 1},
      {1, INFINITY, 1, 0, 0, 1},
      {1, 0, 1, 0, 0, -INFINITY},
      {DBL_MAX, 0, DBL_MAX, 0, 0, DBL_MAX},  // beyond the scaling range
      {4e-320, 0, 1e-320, 0, 0, 2e-320},     // subnormal: likewise
  };
  for (auto const& M : rows)
    for (Named const& solver : kSolvers) {
      double l[3], V[9];
      EXPECT_FALSE(solver.solve(M, l, V))
          << solver.name << ": " << M[0] << " " << M[1] << " " << M[5];
    }
}

TEST(JacobiEigen3x3, MatchesLapackOnRandomMatrices) {
  enum Pattern { distinct, lower_pair, upper_pair, triple, indefinite };
  for (std::uint64_t seed = 1; seed <= 4000; ++seed) {
    std::mt19937_64 rng(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::uniform_real_distribution<double> unit(0, 1);
    // Condition number 10^[0, 12], both ends included now and then.
    double const digits = seed % 10 == 0 ? 12 : seed % 10 == 1 ? 0 : 12 * unit(rng);
    double const cond = std::pow(10.0, digits);
    double const scale = std::pow(10.0, 200 * unit(rng) - 100);
    double lambda[3];
    switch (static_cast<Pattern>(seed % 5)) {
      case distinct:
        lambda[0] = 1 / cond, lambda[1] = std::pow(cond, -unit(rng)), lambda[2] = 1;
        break;
      case lower_pair:
        lambda[0] = lambda[1] = 1 / cond, lambda[2] = 1;
        break;
      case upper_pair:
        lambda[0] = 1 / cond, lambda[1] = lambda[2] = 1;
        break;
      case triple:
        lambda[0] = lambda[1] = lambda[2] = 1;
        break;
      case indefinite:
        lambda[0] = -1, lambda[1] = 1 / cond, lambda[2] = std::pow(cond, -unit(rng));
        break;
    }
    for (double& l : lambda) l *= scale;
    double Q[3][3], M[6];
    random_rotation(rng, Q);
    compose(Q, lambda, M);
    expect_matches_lapack(M);
  }
}
