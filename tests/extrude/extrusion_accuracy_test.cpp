// Long extrusions against their exact formulas evaluated in long double:
// every one of some 10^7 nodes within 1e-14 of the length or radius. The
// extrusions reach their nodes from per-block anchors and tables rather than
// a power, sine or cosine each; nothing may drift along the line.
#include <filum.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

using tavix::dense1D;
using tavix::dense2D;
using tavix::vector_fixed;
using V2 = vector_fixed<double, 2>;
using V3 = vector_fixed<double, 3>;
using Ids = dense1D<unsigned int, 8>;

namespace {

constexpr double kTolerance = 1e-14;
constexpr unsigned kNodes = 10000000;
constexpr long double kPiL = 3.141592653589793238462643383279502884L;

/// The size h0 that, with h1 = ratio h0, grades a line of length L into
/// about n elements under the linear size law.
double first_size(double L, double ratio, unsigned n) {
  return L * std::log(ratio) / (n * (ratio - 1));
}

/// Largest distance between node ids[i] of pos and exact(i, n, P), over
/// the new nodes i = 1 .. n.
template <int dim, class Exact>
double largest_departure(dense2D<double> const& pos, Ids const& ids, Exact exact) {
  unsigned const n = static_cast<unsigned>(ids.size() - 1);
  double worst = 0;
  for (unsigned i = 1; i <= n; ++i) {
    long double P[dim];
    exact(i, n, P);
    long double d2 = 0;
    for (int k = 0; k < dim; ++k) {
      long double const d = pos(k, ids[i]) - P[k];
      d2 += d * d;
    }
    worst = std::fmax(worst, static_cast<double>(std::sqrt(d2)));
  }
  return worst;
}

}  // namespace

TEST(ExtrusionAccuracy, GradedTranslationsFollowTheExactProgression) {
  V2 const P0(0.25, -0.5), V(3.0, 4.0);  // length 5
  // A wide ratio, and one close to 1 where r^x - 1 cancels.
  for (double ratio : {10.0, 1.01, 0.05}) {
    SCOPED_TRACE(ratio);
    double const h0 = first_size(5.0, ratio, kNodes), h1 = ratio * h0;
    dense2D<double> pos;
    Ids ids;
    ASSERT_EQ(tavix::filum::extrude_translate(pos, P0, V, h0, h1, false, ids), 0);
    ASSERT_GT(ids.size(), kNodes / 2);
    long double const r = h1 / h0, log_r = std::log(r);
    double const worst =
        largest_departure<2>(pos, ids, [&](unsigned i, unsigned n, long double* P) {
          long double const f = std::expm1(log_r * i / n) / (r - 1);
          P[0] = P0[0] + f * V[0];
          P[1] = P0[1] + f * V[1];
        });
    EXPECT_LE(worst, kTolerance * 5.0);
  }
}

TEST(ExtrusionAccuracy, FullTurnsByCountStayOnTheExactCircle) {
  V2 const P0(2.0, 1.0), C(0.5, -1.0);
  long double const dx = P0[0] - C[0], dy = P0[1] - C[1];
  double const radius = std::hypot(P0[0] - C[0], P0[1] - C[1]);
  for (double angle : {2 * M_PI, -7.5}) {
    SCOPED_TRACE(angle);
    dense2D<double> pos;
    Ids ids;
    ASSERT_EQ(tavix::filum::extrude_rotate(pos, P0, C, angle, kNodes, ids), 0);
    double const worst =
        largest_departure<2>(pos, ids, [&](unsigned i, unsigned n, long double* P) {
          long double const theta = static_cast<long double>(angle) * i / n;
          long double const c = std::cos(theta), s = std::sin(theta);
          P[0] = C[0] + (dx * c - dy * s);
          P[1] = C[1] + (dx * s + dy * c);
        });
    EXPECT_LE(worst, kTolerance * radius);
  }
}

TEST(ExtrusionAccuracy, GradedTurnsStayOnTheExactArc) {
  V2 const P0(1.0, 0.0), C(0.0, 0.0);
  double const angle = 3 * kPiL, ratio = 10;
  double const h0 = first_size(angle, ratio, kNodes / 2), h1 = ratio * h0;
  dense2D<double> pos;
  Ids ids;
  ASSERT_EQ(tavix::filum::extrude_rotate(pos, P0, C, angle, h0, h1, false, ids), 0);
  long double const r = h1 / h0, log_r = std::log(r);
  double const worst = largest_departure<2>(pos, ids, [&](unsigned i, unsigned n, long double* P) {
    long double const theta = angle * (std::expm1(log_r * i / n) / (r - 1));
    P[0] = std::cos(theta);
    P[1] = std::sin(theta);
  });
  EXPECT_LE(worst, kTolerance);
}

TEST(ExtrusionAccuracy, TurnsAboutATiltedAxisStayOnTheExactCircle) {
  V3 const P0(1.0, 2.0, 3.0), C(0.5, 0.0, -1.0);
  // Three and a half turns about the axis (2, -1, 2) / 3.
  long double const turns = 3.5L * 2 * kPiL;
  long double const axis[3] = {2.0L / 3, -1.0L / 3, 2.0L / 3};
  V3 const W(static_cast<double>(turns * axis[0]), static_cast<double>(turns * axis[1]),
             static_cast<double>(turns * axis[2]));
  long double const w =
      std::sqrt(static_cast<long double>(W[0]) * W[0] + static_cast<long double>(W[1]) * W[1] +
                static_cast<long double>(W[2]) * W[2]);
  long double const u[3] = {W[0] / w, W[1] / w, W[2] / w};
  long double const d[3] = {P0[0] - C[0], P0[1] - C[1], P0[2] - C[2]};
  long double const ud = u[0] * d[0] + u[1] * d[1] + u[2] * d[2];
  long double const uxd[3] = {u[1] * d[2] - u[2] * d[1], u[2] * d[0] - u[0] * d[2],
                              u[0] * d[1] - u[1] * d[0]};
  long double radius2 = 0;
  for (int k = 0; k < 3; ++k) radius2 += (d[k] - ud * u[k]) * (d[k] - ud * u[k]);
  dense2D<double> pos;
  Ids ids;
  ASSERT_EQ(tavix::filum::extrude_rotate(pos, P0, C, W, kNodes, ids), 0);
  double const worst = largest_departure<3>(pos, ids, [&](unsigned i, unsigned n, long double* P) {
    // Rodrigues: d cos + (u x d) sin + u (u . d)(1 - cos).
    long double const theta = w * i / n, c = std::cos(theta), s = std::sin(theta);
    for (int k = 0; k < 3; ++k) P[k] = C[k] + d[k] * c + uxd[k] * s + u[k] * ud * (1 - c);
  });
  EXPECT_LE(worst, kTolerance * static_cast<double>(std::sqrt(radius2)));
}
