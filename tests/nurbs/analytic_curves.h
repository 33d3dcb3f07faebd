// Curves whose geometry is known in closed form, and measurements of a mesh
// against them that share no code with the meshers: brute-force distances on
// a dense sampling refined by golden sections, and a greedy least count.
#pragma once

#include <filum_parametric.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace filum_test {

using Point = std::vector<double>;
using CurveFn = std::function<Point(double)>;

/// A caller's curve from two lambdas (point, derivative); counts its calls
/// and the parameters they asked for.
class LambdaCurve : public tavix::filum::curve_evaluator {
 public:
  LambdaCurve(int dim, double t0, double t1, CurveFn f, CurveFn df, bool closed = false)
      : dim_(dim), t0_(t0), t1_(t1), f_(std::move(f)), df_(std::move(df)), closed_(closed) {}
  int dim() const noexcept override { return dim_; }
  double first() const noexcept override { return t0_; }
  double last() const noexcept override { return t1_; }
  bool closed() const noexcept override { return closed_; }
  bool has_derivatives() const noexcept override { return static_cast<bool>(df_); }
  int evaluate(double const* t, std::size_t k, double* p, double* d) const noexcept override {
    ++calls;
    parameters += k;
    for (std::size_t j = 0; j < k; ++j) {
      Point const x = f_(t[j]);
      for (int i = 0; i < dim_; ++i) p[dim_ * j + i] = x[i];
      if (d != nullptr) {
        Point const y = df_(t[j]);
        for (int i = 0; i < dim_; ++i) d[dim_ * j + i] = y[i];
      }
    }
    return 0;
  }
  Point at(double t) const { return f_(t); }
  mutable std::size_t calls = 0;
  /// Parameters evaluated over all calls.
  mutable std::size_t parameters = 0;

 private:
  int dim_;
  double t0_, t1_;
  CurveFn f_, df_;
  bool closed_;
};

inline LambdaCurve circle_curve(double R) {
  return LambdaCurve(
      2, 0, 2 * M_PI,
      [R](double t) {
        return Point{R * std::cos(t), R * std::sin(t)};
      },
      [R](double t) {
        return Point{-R * std::sin(t), R * std::cos(t)};
      },
      true);
}
/// Helix of radius r and pitch 2 pi c over `turns` turns: length 2 pi turns sqrt(r^2 + c^2).
inline LambdaCurve helix_curve(double r, double c, double turns) {
  return LambdaCurve(
      3, 0, 2 * M_PI * turns,
      [r, c](double t) {
        return Point{r * std::cos(t), r * std::sin(t), c * t};
      },
      [r, c](double t) {
        return Point{-r * std::sin(t), r * std::cos(t), c};
      });
}
/// Catenary y = a cosh(x / a) over [-X, X]: length 2 a sinh(X / a).
inline LambdaCurve catenary_curve(double a, double X) {
  return LambdaCurve(
      2, -X, X,
      [a](double t) {
        return Point{t, a * std::cosh(t / a)};
      },
      [a](double t) {
        return Point{1, std::sinh(t / a)};
      });
}
inline LambdaCurve sine_curve(double periods) {
  return LambdaCurve(
      2, 0, 2 * M_PI * periods,
      [](double t) {
        return Point{t, std::sin(t)};
      },
      [](double t) {
        return Point{1, std::cos(t)};
      });
}

/// The circle of radius R as a rational quadratic NURBS: nine control
/// points on the square around it, weights 1 and sqrt(2)/2, double knots at
/// the quarters.
inline tavix::filum::nurbs_curve nurbs_circle(double R, double cx = 0, double cy = 0) {
  double const w = std::sqrt(0.5);
  double const px[9] = {1, 1, 0, -1, -1, -1, 0, 1, 1};
  double const py[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
  tavix::dense2D<double> P(2, 9);
  tavix::dense1D<double, 8> W(9);
  for (int j = 0; j < 9; ++j) {
    P(0, j) = cx + R * px[j];
    P(1, j) = cy + R * py[j];
    W[j] = j % 2 == 1 ? w : 1.0;
  }
  double const u[12] = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
  tavix::dense1D<double, 8> U(12);
  for (int i = 0; i < 12; ++i) U[i] = u[i];
  tavix::filum::nurbs_curve c;
  EXPECT_EQ(tavix::filum::make_nurbs(2, U, P, W, c), 0);
  return c;
}

/// Clamped uniform knots for n control points of degree p on [0, 1].
inline tavix::dense1D<double, 8> clamped_knots(int n, int p) {
  tavix::dense1D<double, 8> U(static_cast<std::size_t>(n + p + 1));
  int const inner = n - p;
  for (int i = 0; i < n + p + 1; ++i)
    U[i] = i <= p ? 0.0 : i >= n ? 1.0 : static_cast<double>(i - p) / inner;
  return U;
}

/// A curve as a function of its parameter, from any curve kind.
inline CurveFn point_function(tavix::filum::nurbs_curve const& c) {
  return [c](double t) {
    tavix::dense1D<double, 8> T(1, t);
    tavix::dense2D<double> P;
    EXPECT_EQ(tavix::filum::nurbs_points(c, T, P, nullptr), 0);
    Point x(P.rows());
    for (std::size_t i = 0; i < P.rows(); ++i) x[i] = P(i, 0);
    return x;
  };
}
inline CurveFn point_function(LambdaCurve const& c) {
  return [&c](double t) { return c.at(t); };
}

inline double segment_distance(Point const& x, Point const& a, Point const& b) {
  double ab = 0, ax = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    ab += (b[i] - a[i]) * (b[i] - a[i]);
    ax += (x[i] - a[i]) * (b[i] - a[i]);
  }
  double const f = ab > 0 ? std::clamp(ax / ab, 0.0, 1.0) : 0.0;
  double s = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    double const r = x[i] - a[i] - f * (b[i] - a[i]);
    s += r * r;
  }
  return std::sqrt(s);
}

/// Largest distance of the curve over [ta, tb] from the segment C(ta) C(tb):
/// 48 even probes, then golden sections around the largest.
inline double true_deviation(CurveFn const& C, double ta, double tb) {
  Point const A = C(ta), B = C(tb);
  auto dist = [&](double t) { return segment_distance(C(t), A, B); };
  int const n = 48;
  int best = 0;
  double dmax = 0;
  for (int i = 1; i < n; ++i) {
    double const d = dist(ta + (tb - ta) * i / n);
    if (d > dmax) dmax = d, best = i;
  }
  double lo = ta + (tb - ta) * std::max(best - 1, 0) / n;
  double hi = ta + (tb - ta) * std::min(best + 1, n) / n;
  double const g = (std::sqrt(5.0) - 1) / 2;
  for (int it = 0; it < 60; ++it) {
    double const x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    if (dist(x1) > dist(x2))
      hi = x2;
    else
      lo = x1;
  }
  return std::max(dmax, dist(0.5 * (lo + hi)));
}

/// The least number of edges whose chords all stay within `tol` of the
/// curve, by greedy farthest reach: from each node the next is the farthest
/// parameter whose chord still fits (found by bisection).
inline int greedy_least_count(CurveFn const& C, double t0, double t1, double tol) {
  int count = 0;
  double t = t0;
  while (t < t1) {
    ++count;
    if (true_deviation(C, t, t1) <= tol) break;
    double lo = t, hi = t1;
    for (int it = 0; it < 50; ++it) {
      double const mid = 0.5 * (lo + hi);
      if (true_deviation(C, t, mid) <= tol)
        lo = mid;
      else
        hi = mid;
    }
    t = lo;
  }
  return count;
}

/// Largest true deviation over the edges of a mesh (params ascending; a
/// closed mesh's last edge runs to t1).
inline double mesh_deviation(CurveFn const& C, tavix::filum::parametric_mesh const& m, double t1) {
  double worst = 0;
  std::size_t const n = m.params.size();
  std::size_t const edges = m.closed ? n : n - 1;
  for (std::size_t e = 0; e < edges; ++e) {
    double const tb = e + 1 < n ? m.params[e + 1] : t1;
    worst = std::max(worst, true_deviation(C, m.params[e], tb));
  }
  return worst;
}

/// The NURBS curve of degree p over knots U, with the dim-coordinate control
/// points pts (packed point after point) and weights w (none: all 1); a
/// rejection by make_nurbs fails the test.
inline tavix::filum::nurbs_curve make_nurbs_curve(int p, std::vector<double> const& U, int dim,
                                                  std::vector<double> const& pts,
                                                  std::vector<double> const& w = {}) {
  std::size_t const n = pts.size() / static_cast<std::size_t>(dim);
  tavix::dense2D<double> P(static_cast<std::size_t>(dim), n);
  for (std::size_t k = 0; k < pts.size(); ++k) P.data()[k] = pts[k];
  tavix::dense1D<double, 8> K(U.size()), W(w.size());
  for (std::size_t i = 0; i < U.size(); ++i) K[i] = U[i];
  for (std::size_t i = 0; i < w.size(); ++i) W[i] = w[i];
  tavix::filum::nurbs_curve c;
  EXPECT_EQ(tavix::filum::make_nurbs(p, K, P, W, c), 0);
  return c;
}

}  // namespace filum_test
