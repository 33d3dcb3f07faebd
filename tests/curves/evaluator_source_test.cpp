// The curve front end over curves read through an evaluator: NURBS and
// parametric curves meshed by mesh_curve, every promise measured on the true
// curve (tests/nurbs/analytic_curves.h holds the curves and the measures).
#include <filum_parametric.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include "common/snapshot.h"
#include "nurbs/analytic_curves.h"

using filum_test::CurveFn;
using filum_test::LambdaCurve;
using filum_test::make_nurbs_curve;
using filum_test::Point;
using tavix::dense1D;
using tavix::dense2D;
using tavix::filum::curve_mesh;
using tavix::filum::curve_options;
using tavix::filum::mesh_curve;
using tavix::filum::nurbs_curve;

namespace {

struct Meshed {
  int status;
  dense2D<double> pos;
  curve_mesh mesh;
};

template <class Curve>
Meshed mesh(Curve const& c, int dim, curve_options const& o) {
  Meshed r{0, dense2D<double>(static_cast<std::size_t>(dim), 0), curve_mesh()};
  r.status = mesh_curve(r.pos, c, o, r.mesh);
  return r;
}

nurbs_curve sharp_cubic() {
  std::vector<double> const pts = {0, 0,   1,    0, 1.2, 1.5,  1.3,  0,   2.5, 0.1, 3,
                                   2, 2.9, 0.15, 4, 0,   4.05, -1.2, 4.1, 0,   5,   0.5};
  auto const K = filum_test::clamped_knots(11, 3);
  return make_nurbs_curve(3, std::vector<double>(K.begin(), K.end()), 2, pts);
}

/// The nodes on the curve at their parameters, parameters increasing, one
/// seam node for a closed curve; the largest true deviation of an edge.
double check_on_curve(CurveFn const& C, Meshed const& r, double t0, double t1) {
  curve_mesh const& m = r.mesh;
  std::size_t const n = m.nodes.size();
  EXPECT_EQ(m.params[0], t0);
  EXPECT_EQ(m.params[n - 1], t1);
  if (m.closed) {
    EXPECT_EQ(m.nodes[n - 1], m.nodes[0]);
    EXPECT_EQ(r.pos.cols(), n - 1);  // the seam once
  } else {
    EXPECT_EQ(r.pos.cols(), n);
  }
  double worst = 0;
  for (std::size_t j = 0; j < n; ++j) {
    if (j > 0) {
      EXPECT_LT(m.params[j - 1], m.params[j]);
      worst = std::max(worst, filum_test::true_deviation(C, m.params[j - 1], m.params[j]));
    }
    Point const x = C(m.params[j]);
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(r.pos(i, m.nodes[j]), x[i], 1e-13);
  }
  EXPECT_EQ(m.report.elements, n - 1);
  return worst;
}

}  // namespace

// Only a chordal tolerance: every edge within it on the true curve, the
// report's deviation that of an independent measure, and the count near the
// least count found by greedy farthest reach.
TEST(EvaluatorSource, ChordalToleranceOnTheTrueCurveNearTheLeastCount) {
  LambdaCurve const sine = filum_test::sine_curve(10);
  nurbs_curve const circle = filum_test::nurbs_circle(1);
  nurbs_curve const cubic = sharp_cubic();
  struct Row {
    char const* name;
    std::function<Meshed(curve_options const&)> run;
    CurveFn C;
    double t1, tol;
  };
  Row const rows[] = {
      {"NURBS circle", [&](curve_options const& o) { return mesh(circle, 2, o); },
       filum_test::point_function(circle), 1, 1e-4},
      {"sharp cubic", [&](curve_options const& o) { return mesh(cubic, 2, o); },
       filum_test::point_function(cubic), 1, 2e-4},
      {"sine", [&](curve_options const& o) { return mesh(sine, 2, o); },
       filum_test::point_function(sine), 20 * M_PI, 1e-3},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    curve_options o;
    o.chordal_error = row.tol;
    Meshed const r = row.run(o);
    ASSERT_EQ(r.status, 0);
    double const dev = check_on_curve(row.C, r, 0, row.t1);
    EXPECT_LE(dev, row.tol * (1 + 1e-9));
    EXPECT_NEAR(r.mesh.report.max_deviation, dev, 1e-3 * row.tol);
    int const least = filum_test::greedy_least_count(row.C, 0, row.t1, row.tol);
    EXPECT_LE(r.mesh.report.elements, 1.05 * least) << "least " << least;
    std::printf("%-14s tol %-6g elements %5u least %5d\n", row.name, row.tol,
                r.mesh.report.elements, least);
  }
}

// Under a constant size the count is that of the exact arc length (rounded
// at the geometric mean of its neighbours), open and closed.
TEST(EvaluatorSource, ConstantSizeCountFollowsTheExactArcLength) {
  struct Row {
    char const* name;
    LambdaCurve curve;
    double exact;
    std::function<double(double)> arc;  // arc length from the start, closed form
  };
  Row const rows[] = {
      {"circle", filum_test::circle_curve(3), 6 * M_PI, [](double t) { return 3 * t; }},
      {"helix", filum_test::helix_curve(2, 0.5, 3.5), 7 * M_PI * std::sqrt(4.25),
       [](double t) { return std::sqrt(4.25) * t; }},
      {"catenary", filum_test::catenary_curve(0.7, 2), 1.4 * std::sinh(2 / 0.7),
       [](double t) { return 0.7 * (std::sinh(t / 0.7) + std::sinh(2 / 0.7)); }},
  };
  for (Row const& row : rows)
    for (double n : {7.3, 51.6, 480.49, 480.51}) {
      SCOPED_TRACE(::testing::Message() << row.name << " " << n);
      curve_options o;
      o.size = row.exact / n;
      Meshed const r = mesh(row.curve, row.curve.dim(), o);
      ASSERT_EQ(r.status, 0);
      double const lo = std::floor(n);
      EXPECT_EQ(r.mesh.report.elements, n * n > lo * (lo + 1) ? lo + 1 : lo);
      check_on_curve(filum_test::point_function(row.curve), r, row.curve.first(), row.curve.last());
      // Equal arcs: the nodes split the true length evenly.
      double const share = row.exact / r.mesh.report.elements;
      for (std::size_t j = 1; j < r.mesh.params.size(); ++j)
        EXPECT_NEAR(row.arc(r.mesh.params[j]) - row.arc(r.mesh.params[j - 1]), share, 1e-4 * share);
    }
}

// C0 corners are nodes at the caller's parameters; gradation and the
// angular tolerance hold, measured independently; sizes are continuous
// across a closed curve's seam.
TEST(EvaluatorSource, CornersGradationAngularToleranceAndSeam) {
  nurbs_curve const kink =
      make_nurbs_curve(2, {0, 0, 0, 1, 1, 2, 2, 2}, 3,
                       {0, 0, 0, 1, 1, 0, 2, 0, 1, 2, 1, 0.5, 3, 2, 1});
  curve_options o;
  o.chordal_error = 1e-3;
  o.angular_error = 0.1;
  o.gradation = 0.3;
  o.size = 0.2;
  Meshed const r = mesh(kink, 3, o);
  ASSERT_EQ(r.status, 0);
  curve_mesh const& m = r.mesh;
  CurveFn const C = filum_test::point_function(kink);
  EXPECT_LE(check_on_curve(C, r, 0, 2), 1e-3);
  EXPECT_NE(std::find(m.params.begin(), m.params.end(), 1.0), m.params.end());
  // Turning over each edge: the angle between the end tangents of each of
  // 64 sub-chords, summed (the kink's own turn is at a node, not inside).
  double worst_turn = 0;
  for (std::size_t e = 0; e + 1 < m.params.size(); ++e) {
    double const ta = m.params[e], tb = m.params[e + 1];
    double turn = 0;
    Point prev;
    for (int i = 0; i <= 64; ++i) {
      double const t0 = ta + (tb - ta) * i / 64, t1 = ta + (tb - ta) * (i + 1) / 64;
      if (i == 64) break;
      Point const a = C(t0), b = C(t1);
      Point u(3);
      for (int k = 0; k < 3; ++k) u[k] = b[k] - a[k];
      if (!prev.empty()) {
        double dot = 0, nu = 0, np = 0;
        for (int k = 0; k < 3; ++k)
          dot += u[k] * prev[k], nu += u[k] * u[k], np += prev[k] * prev[k];
        turn += std::acos(std::min(1.0, dot / std::sqrt(nu * np)));
      }
      prev = u;
    }
    worst_turn = std::max(worst_turn, turn);
  }
  EXPECT_LE(worst_turn, 0.1);
  EXPECT_LE(m.report.max_turning, 0.1);
  EXPECT_NEAR(m.report.max_turning, worst_turn, 0.01);
  // Gradation of the target sizes along the true curve.
  for (std::size_t j = 1; j < m.sizes.size(); ++j) {
    double const d =
        filum_test::segment_distance(C(m.params[j]), C(m.params[j - 1]), C(m.params[j - 1]));
    EXPECT_LE(std::fabs(m.sizes[j] - m.sizes[j - 1]), 0.3 * d * 1.02 + 1e-12);
  }

  // Closed: the rational circle, one seam node, sizes continuous there.
  curve_options c;
  c.chordal_error = 1e-4;
  Meshed const ring = mesh(filum_test::nurbs_circle(2), 2, c);
  ASSERT_EQ(ring.status, 0);
  std::size_t const n = ring.mesh.sizes.size();
  EXPECT_TRUE(ring.mesh.closed);
  EXPECT_EQ(ring.mesh.sizes[0], ring.mesh.sizes[n - 1]);
  EXPECT_NEAR(ring.mesh.sizes[1], ring.mesh.sizes[n - 2], 1e-3 * ring.mesh.sizes[1]);
}

// Under a distribution law the nodes sit at the law's distances along the
// true arc length, open and closed, each distance measured by the curve's
// closed-form arc length.
TEST(EvaluatorSource, LawNodesFollowTheTrueArcLength) {
  using tavix::filum::law_kind;
  struct Row {
    char const* name;
    LambdaCurve curve;
    std::function<double(double)> arc;  // arc length from the start, closed form
    law_kind kind;
    unsigned count;
    double first;
  };
  Row const rows[] = {
      {"catenary, geometric", filum_test::catenary_curve(0.7, 2),
       [](double t) { return 0.7 * (std::sinh(t / 0.7) + std::sinh(2 / 0.7)); },
       law_kind::geometric, 30, 0.02},
      {"circle, uniform", filum_test::circle_curve(3), [](double t) { return 3 * t; },
       law_kind::uniform, 12, 0},
      {"helix, cosine", filum_test::helix_curve(2, 0.5, 3.5),
       [](double t) { return std::sqrt(4.25) * t; }, law_kind::cosine, 40, 0},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    curve_options o;
    o.law.kind = row.kind;
    o.law.count = row.count;
    o.law.first = row.first;
    Meshed const r = mesh(row.curve, row.curve.dim(), o);
    ASSERT_EQ(r.status, 0);
    check_on_curve(filum_test::point_function(row.curve), r, row.curve.first(), row.curve.last());
    ASSERT_EQ(r.mesh.report.law.cells, row.count);
    double const s0 = row.arc(row.curve.first());
    double const L = row.arc(row.curve.last()) - s0;
    double const n = row.count;
    double const q = r.mesh.report.law.ratio;
    // The solved ratio makes the cells add up to the true length.
    if (row.kind == law_kind::geometric) {
      EXPECT_NEAR(row.first * (std::pow(q, n) - 1) / (q - 1), L, 1e-6 * L);
    }
    double worst = 0;
    for (std::size_t i = 0; i < r.mesh.params.size(); ++i) {
      double const k = static_cast<double>(i);
      double const x = row.kind == law_kind::uniform  ? L * k / n
                       : row.kind == law_kind::cosine ? L * (1 - std::cos(M_PI * k / n)) / 2
                                                      : row.first * (std::pow(q, k) - 1) / (q - 1);
      worst = std::max(worst, std::fabs(row.arc(r.mesh.params[i]) - s0 - x));
    }
    std::printf("%-20s worst %.3g of length %.3g\n", row.name, worst, L);
    // The speed varies along the catenary: a parameter read off the chords
    // would be 3e-5 L away, the integrated arc length brings it to 2e-6 L.
    EXPECT_LE(worst, 1e-5 * L);
  }
}

// A curve that fails, a point, a wrong dimension: the curve's status and
// nothing written.
TEST(EvaluatorSource, RejectsBadCurvesAndWritesNothing) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  auto circle = [](double t) { return Point{std::cos(t), std::sin(t)}; };
  LambdaCurve const bad_point(
      2, 0, 1,
      [&](double t) {
        return t > 0.7 ? Point{nan, 0} : circle(t);
      },
      nullptr);
  LambdaCurve const a_point(
      2, 0, 1,
      [](double) {
        return Point{1, 2};
      },
      nullptr);
  LambdaCurve const empty(2, 1, 1, circle, nullptr);
  class Failing : public LambdaCurve {
   public:
    Failing() : LambdaCurve(filum_test::circle_curve(1)) {}
    int evaluate(double const* t, std::size_t k, double* p, double* d) const noexcept override {
      if (++count > 3) return 7;
      return LambdaCurve::evaluate(t, k, p, d);
    }
    mutable int count = 0;
  } const failing;
  dense2D<double> pos(2, 3, 0.5);
  curve_mesh out;
  out.nodes.push_back(9);
  filum_test::Snapshot<dense2D<double>> pos_kept(pos);
  filum_test::Snapshot<dense1D<unsigned int, 8>> nodes_kept(out.nodes);
  curve_options o;
  o.chordal_error = 1e-3;
  for (tavix::filum::curve_evaluator const* c :
       std::vector<tavix::filum::curve_evaluator const*>{&bad_point, &a_point, &empty, &failing}) {
    EXPECT_EQ(mesh_curve(pos, *c, o, out), -2);
    EXPECT_TRUE(pos_kept.unchanged());
    EXPECT_TRUE(nodes_kept.unchanged());
  }
  dense2D<double> pos3(3, 0);
  EXPECT_EQ(mesh_curve(pos3, filum_test::nurbs_circle(1), o, out), -1);
  nurbs_curve broken = filum_test::nurbs_circle(1);
  broken.degree = 0;
  EXPECT_EQ(mesh_curve(pos, broken, o, out), -2);
  o.chordal_error = -1;
  EXPECT_EQ(mesh_curve(pos, filum_test::nurbs_circle(1), o, out),
            tavix::filum::curve_option_status(8));
  EXPECT_TRUE(pos_kept.unchanged());
  // A chordal error below what the coordinates resolve (a circle of radius
  // 1e-12 at (1, 0), where a unit in the last place is 2.2e-16) is refused
  // with only that tolerance asked (the fewest points) as with others too.
  LambdaCurve const speck(
      2, 0, 2 * M_PI, [](double t) { return Point{1 + 1e-12 * std::cos(t), 1e-12 * std::sin(t)}; },
      nullptr);
  for (double const angular : {0.0, 0.5}) {
    SCOPED_TRACE(::testing::Message() << "angular error " << angular);
    curve_options fine;
    fine.chordal_error = 1e-14;
    fine.angular_error = angular;
    EXPECT_EQ(mesh_curve(pos, speck, fine, out), tavix::filum::curve_option_status(8));
    EXPECT_TRUE(pos_kept.unchanged());
    EXPECT_TRUE(nodes_kept.unchanged());
  }
}

// The evaluator is asked for parameters within its interval only: the
// tangent on the left of the start, the quadrature's nodes on narrow
// intervals and the difference scheme all stay inside, whatever the
// interval's place on the number line.
TEST(EvaluatorSource, AsksOnlyForParametersInsideTheInterval) {
  struct Row {
    char const* name;
    double t0, t1;
    bool derivatives;
  };
  Row const rows[] = {
      {"from 0", 0, 2, true},
      {"from 1", 1, 3, true},
      {"narrow, far from 0", 1, 1 + 1e-9, true},
      {"without derivatives", -3, -1, false},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    double lowest = HUGE_VAL, highest = -HUGE_VAL;
    double const w = 3 / (row.t1 - row.t0);
    CurveFn const f = [&](double t) {
      lowest = std::min(lowest, t);
      highest = std::max(highest, t);
      double const s = w * (t - row.t0);
      return Point{std::cos(s), std::sin(s)};
    };
    CurveFn const df = [w, t0 = row.t0](double t) {
      double const s = w * (t - t0);
      return Point{-w * std::sin(s), w * std::cos(s)};
    };
    LambdaCurve const c(2, row.t0, row.t1, f, row.derivatives ? df : CurveFn());
    curve_options o;
    o.chordal_error = 1e-3;
    Meshed const r = mesh(c, 2, o);
    ASSERT_EQ(r.status, 0);
    EXPECT_GE(lowest, row.t0);
    EXPECT_LE(highest, row.t1);
  }
}

// A zigzag of straight pieces (a degree-1 NURBS, corners at its knots)
// whose shortest piece is 1e-12 long, under a relative sag with no growth
// allowed (gradation 0): that piece's tiny size would spread over the
// whole curve. The samples of an evaluator curve now carry their tangents,
// so the node budget of a gradation sees how little the curve turns there;
// before, the call ran for minutes placing hundreds of millions of nodes.
TEST(MeshCurveEvaluator, ATinyPieceUnderNoGradationStaysCheap) {
  std::vector<double> U(19);
  for (std::size_t i = 0; i < U.size(); ++i) U[i] = 0.01 * static_cast<double>(i);
  double const tiny = 2.2250738585072014e-308;
  std::vector<double> const pts = {
      0,          0,   0,           0,          0, 0,     0, 0, 0,    0,          0, -0.00390625,
      0,          0,   0,           0,          0, 0,     tiny, tiny, 0, 0,       0, -77.7265625,
      -80,        0,   -0.0,        0,          -91.359375, -91.359375, -91.359375, 0, 0,
      0,          1e-12, 0,         0,          0, 0,     0, 0, 0,    0,          0, 0,
      0,          0,   0,           0,          0, 0};
  nurbs_curve const c = make_nurbs_curve(1, U, 3, pts);
  curve_options o;
  o.relative_sag = 0.066666666666666666;
  o.gradation = 0;
  o.even = true;
  o.nefs_min = 14;
  dense2D<double> pos(3, 0);
  curve_mesh out;
  ASSERT_EQ(mesh_curve(pos, c, o, out), 0);
  EXPECT_GE(out.report.elements, 14u);
  EXPECT_LT(out.report.elements, 100000u);
}

// Straight legs crossed at very uneven speeds: a rational leg whose weights
// are 8 or 32 times apart runs through most of its length within a sliver
// of its parameter, and legs of unequal lengths over equal knot spans jump
// in speed at the knot between them. The nodes still come in parameter
// order, on the curve, and split each leg into equal edges (on a straight
// leg the distance between nodes is the arc between them).
TEST(EvaluatorSource, StraightLegsOfUnevenSpeedSplitEvenly) {
  struct Row {
    char const* name;
    nurbs_curve curve;
    std::vector<double> corners;  // parameters where the legs meet
  };
  std::vector<double> const two_legs = {0, 0, 1, 2, 2};
  Row const rows[] = {
      {"rational corner", make_nurbs_curve(1, two_legs, 2, {0, 0, 10, 0, 10, 30}, {8, 1, 8}),
       {1}},
      {"rational corner, 32 apart",
       make_nurbs_curve(1, two_legs, 2, {-100, -93, 13.4, -92.7, -99.9, 91.4}, {563, 17.6, 563}),
       {1}},
      {"rational, straight", make_nurbs_curve(1, two_legs, 2, {0, 0, 4, 0, 10, 0}, {1, 30, 1}), {}},
      {"uneven legs", make_nurbs_curve(1, {0, 0, 1, 2, 3, 3}, 2, {0, 0, 8, 0, 8, 1, 16, 1}), {1, 2}},
      {"uneven legs, straight", make_nurbs_curve(1, two_legs, 2, {0, 0, 1, 0, 9, 0}), {}},
      {"uneven legs in 3D, cubic",
       make_nurbs_curve(3, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}, 3,
                        {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 3, 3, 1, 3, 6, 2, 3, 9, 3}),
       {1}},
  };
  for (Row const& row : rows) {
    CurveFn const C = filum_test::point_function(row.curve);
    double const t0 = row.curve.knots[static_cast<std::size_t>(row.curve.degree)];
    double const t1 = row.curve.knots[row.curve.knots.size() - 1 - row.curve.degree];
    for (int asked = 0; asked < 2; ++asked) {
      SCOPED_TRACE(::testing::Message() << row.name << (asked == 0 ? ", size" : ", count"));
      curve_options o;
      if (asked == 0) {
        o.size = 0.37;
      } else {
        o.nefs_min = 53;
      }
      Meshed const r = mesh(row.curve, row.curve.dim, o);
      ASSERT_EQ(r.status, 0);
      check_on_curve(C, r, t0, t1);
      curve_mesh const& m = r.mesh;
      // Edge lengths leg by leg: the nodes at the corners close each leg.
      std::size_t leg_start = 0;
      for (std::size_t j = 1; j < m.params.size(); ++j) {
        bool const corner = std::find(row.corners.begin(), row.corners.end(), m.params[j]) !=
                            row.corners.end();
        if (!corner && j + 1 < m.params.size()) continue;
        double shortest = HUGE_VAL, longest = 0;
        for (std::size_t e = leg_start; e < j; ++e) {
          double const length =
              filum_test::segment_distance(C(m.params[e]), C(m.params[e + 1]), C(m.params[e + 1]));
          shortest = std::min(shortest, length);
          longest = std::max(longest, length);
        }
        EXPECT_LE(longest, shortest * (1 + 1e-6)) << "leg ending at node " << j;
        leg_start = j;
      }
    }
  }
}

// The chordal tolerance wins over min_size: a rational cubic of one span,
// shorter than min_size, is split until every edge keeps the tolerance
// (the fewest-points path once stopped at min_size and reported 28 for a
// tolerance of 2.4), measured independently; and a curve with cusps
// between the probes of its edges is measured as mesh_parametric measures
// it.
TEST(EvaluatorSource, ChordalToleranceWinsOverTheLeastSize) {
  nurbs_curve const span = make_nurbs_curve(3, {0, 1, 2, 3, 4, 5, 6, 7}, 2,
                                            {90, -100, -100, -100, -95, 90, 100, 100},
                                            {6.1e-3, 1.0e-3, 2.6e-3, 1.5e-3});
  double const w = 2.1129411764705885;
  LambdaCurve const cusps(2, 2, 6, [w](double t) {
    double const a = w * t;
    return Point{-2 * std::cos(a) - 0.88 * std::cos(2 * a), -2 * std::cos(2 * a)};
  }, nullptr);
  auto length_of = [](auto const& c) {
    double length = 0;
    EXPECT_EQ(tavix::filum::curve_length(c, length), 0);
    return length;
  };
  struct Row {
    char const* name;
    std::function<Meshed(curve_options const&)> run;
    CurveFn C;
    double t0, t1, length, tol;
  };
  Row const rows[] = {
      {"one rational span", [&](curve_options const& o) { return mesh(span, 2, o); },
       filum_test::point_function(span), 3, 4, length_of(span), 2.4},
      {"one rational span", [&](curve_options const& o) { return mesh(span, 2, o); },
       filum_test::point_function(span), 3, 4, length_of(span), 0.3},
      {"cusps", [&](curve_options const& o) { return mesh(cusps, 2, o); },
       filum_test::point_function(cusps), 2, 6, length_of(cusps), 0.0265},
  };
  for (Row const& row : rows)
    for (double const least : {0.0, 0.25, 1.0, 4.0}) {
      SCOPED_TRACE(::testing::Message() << row.name << " tol " << row.tol << " min_size "
                                        << least << " of the length");
      curve_options o;
      o.chordal_error = row.tol;
      o.min_size = least * row.length;
      Meshed const r = row.run(o);
      ASSERT_EQ(r.status, 0);
      double const dev = check_on_curve(row.C, r, row.t0, row.t1);
      EXPECT_LE(dev, row.tol * (1 + 1e-9));
      EXPECT_NEAR(r.mesh.report.max_deviation, dev, 1e-3 * row.tol);
    }
}
