// Distribution laws along the curves of the front end: nodes on the curve,
// spaced along its true arc length as the law spaces its abscissae.
#include <filum_laws.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "common/snapshot.h"
#include "curves/curve_cases.h"

using namespace filum_test;
using tavix::filum::curve;
using tavix::filum::curve_kind;
using tavix::filum::curve_mesh;
using tavix::filum::curve_options;
using tavix::filum::distribution_law;
using tavix::filum::law_kind;

namespace {

// Holds everything one call of mesh_curve reads and writes. The positions are kept beside the mesh
// because the mesh's nodes are column numbers in them. The status starts at 1, so a value that
// never went through run does not pass for success.
struct Meshed {
  tavix::dense2D<double> pos;
  curve c;
  curve_mesh mesh;
  int status = 1;
};

// The indices count up from 0, so a node number below the number of points is that very input
// point; the end checks of the first test rely on this. Options other than the law keep their
// defaults.
Meshed run(CurveCase const& cc, curve_kind kind, distribution_law const& law) {
  Meshed r;
  r.pos = to_pos(cc.points);
  r.c.kind = kind;
  r.c.closed = cc.closed;
  r.c.indices = iota(cc.points.size());
  curve_options o;
  o.law = law;
  r.status = tavix::filum::mesh_curve(r.pos, r.c, o, r.mesh);
  return r;
}

// The arc length of the curve between two parameters, measured by the
// test's own means: on a polyline the parameter is the arc length; on the
// C2 spline, Simpson's rule on |derivative| with 256 steps on every piece
// between knots (the spline is smooth only there, and its speed nearly
// vanishes in the spikes of a coast, where fewer steps lose 1e-5).
struct ArcLength {
  // Null stands for a polyline. The spline is not owned and must outlive this object.
  C2Spline const* spline;
  std::vector<double> knots;  // parameters of the points: chord lengths

  // A closed curve has one segment more, from the last point back to the first, found by the
  // modulo: 4 points give 4 segments and 5 knots when closed, but 3 and 4 when open. An open case
  // needs at least one point, or n - 1 wraps round.
  ArcLength(CurveCase const& cc, C2Spline const* s) : spline(s) {
    std::size_t const n = cc.points.size();
    std::size_t const segs = cc.closed ? n : n - 1;
    knots.assign(segs + 1, 0);
    for (std::size_t k = 0; k < segs; ++k)
      knots[k + 1] = knots[k] + dist(cc.points[k], cc.points[(k + 1) % n]);
  }
  double speed(double t) const {
    std::vector<double> const d = spline->derivative(t);
    double s = 0;
    for (double v : d) s += v * v;
    return std::sqrt(s);
  }
  // The number of steps must stay even: the weights run 1, 4, 2, ..., 4, 1, and an odd number
  // would break that pattern at the far end.
  double simpson(double a, double b) const {
    int const steps = 256;
    double const h = (b - a) / steps;
    double sum = speed(a) + speed(b);
    for (int i = 1; i < steps; ++i) sum += speed(a + i * h) * (i % 2 == 1 ? 4 : 2);
    return sum * h / 3;
  }
  // Expects ta <= tb and cuts the interval at the knots strictly inside it. With knots 0, 1, 3 and
  // the interval 0.5 to 2, it adds the integrals over 0.5 to 1 and 1 to 2. Repeated knots are
  // skipped by the first test, since a has already reached them.
  double operator()(double ta, double tb) const {
    if (spline == nullptr) return tb - ta;
    double sum = 0;
    double a = ta;
    for (double k : knots) {
      if (k <= a) continue;
      if (k >= tb) break;
      sum += simpson(a, k);
      a = k;
    }
    return sum + simpson(a, tb);
  }
};

// In the cases below, a 0 marks a parameter that the row leaves out.
distribution_law make(law_kind kind, unsigned count, double first, double last, double ratio,
                      double coefficient) {
  distribution_law d;
  d.kind = kind;
  d.count = count;
  d.first = first;
  d.last = last;
  d.ratio = ratio;
  d.coefficient = coefficient;
  return d;
}

}  // namespace

TEST(CurveLaws, NodesOnTheCurveSpacedAlongItsArcLengthByTheLaw) {
  for (auto const& cc : hard_cases())
    for (curve_kind kind : {curve_kind::polyline, curve_kind::spline_c2}) {
      C2Spline const spline(cc.points, cc.closed);
      C2Spline const* truth = kind == curve_kind::polyline ? nullptr : &spline;
      ArcLength const arc_length(cc, truth);
      // The curve's length, for laws whose sizes are shares of it.
      Meshed const probe = run(cc, kind, make(law_kind::uniform, 1000, 0, 0, 0, 0));
      ASSERT_EQ(probe.status, 0) << cc.name;
      // Summed with the same measure that later checks the cells, so the lengths compared share
      // one source. On a polyline the sum telescopes to the last parameter minus the first.
      double L = 0;
      for (std::size_t j = 0; j + 1 < probe.mesh.params.size(); ++j)
        L += arc_length(probe.mesh.params[j], probe.mesh.params[j + 1]);
      // Sizes are shares of L, so the same laws suit curves of any extent.
      distribution_law const laws[] = {
          make(law_kind::geometric, 0, L / 2000, 0, 1.1, 0),
          make(law_kind::tanh, 80, L / 1000, L / 300, 0, 0),
          make(law_kind::tanh, 0, L / 400, L / 400, 1.15, 0),
          make(law_kind::bump, 50, 0, 0, 0, 0.2),
          make(law_kind::cosine, 40, 0, 0, 0, 0),
      };
      for (distribution_law const& law : laws) {
        SCOPED_TRACE(cc.name + (truth ? " c2 " : " polyline ") +
                     std::to_string(static_cast<int>(law.kind)));
        Meshed const r = run(cc, kind, law);
        ASSERT_EQ(r.status, 0);
        auto const& m = r.mesh;
        std::size_t const nodes = m.nodes.size();
        ASSERT_EQ(nodes, m.report.law.cells + 1);
        EXPECT_EQ(m.nodes[0], 0u);
        // A closed curve comes back to its first node, number 0, instead of adding a copy of it.
        EXPECT_EQ(m.nodes[nodes - 1], cc.closed ? 0u : cc.points.size() - 1);
        // The law on the curve's true length: its cells, against the arc
        // length between neighbouring nodes.
        tavix::dense1D<double, 8> x;
        tavix::filum::law_report expected;
        ASSERT_EQ(tavix::filum::distribute(L, law, x, expected), 0);
        ASSERT_EQ(x.size(), nodes);
        // A polyline's cell is a plain difference of parameters, so only rounding is allowed; a
        // spline's length is integrated numerically and gets a wider margin. For L = 10 these are
        // 1e-11 and 1e-5.
        double const tolerance = truth ? 1e-6 * L : 1e-12 * L;
        for (std::size_t j = 0; j + 1 < nodes; ++j) {
          double const cell = arc_length(m.params[j], m.params[j + 1]);
          ASSERT_NEAR(cell, x[j + 1] - x[j], tolerance) << "cell " << j;
        }
        // On the curve at its parameter.
        for (std::size_t j = 0; truth && j < nodes; ++j) {
          std::vector<double> const at = truth->at(m.params[j]);
          ASSERT_LE(dist(column(r.pos, m.nodes[j]), at), 1e-12 * L) << "node " << j;
        }
        // With no count given, the ratio acts as an upper limit, and the one reported may be
        // smaller.
        if (law.kind == law_kind::tanh && law.count == 0) {
          EXPECT_LE(m.report.law.ratio, 1.15);
        }
      }
    }
}

// Reversing the points swaps the two ends, so the end sizes 0.01 and 0.05 swap too, and node j of
// one run must meet node n - 1 - j of the other.
TEST(CurveLaws, ReversedCurveWithMirroredLawGivesTheMirroredNodes) {
  CurveCase cc = spiral();
  CurveCase reversed = cc;
  reversed.points.assign(cc.points.rbegin(), cc.points.rend());
  Meshed const a = run(cc, curve_kind::polyline, make(law_kind::tanh, 60, 0.01, 0.05, 0, 0));
  Meshed const b = run(reversed, curve_kind::polyline, make(law_kind::tanh, 60, 0.05, 0.01, 0, 0));
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(b.status, 0);
  std::size_t const n = a.mesh.nodes.size();
  ASSERT_EQ(n, b.mesh.nodes.size());
  for (std::size_t j = 0; j < n; ++j)
    EXPECT_LE(dist(column(a.pos, a.mesh.nodes[j]), column(b.pos, b.mesh.nodes[n - 1 - j])), 1e-12)
        << j;
}

TEST(CurveLaws, RefusedLawsWriteNothing) {
  CurveCase const cc = airfoil();
  struct Row {
    char const* name;
    distribution_law law;
    // Nonzero only in the row that combines a law with a tolerance.
    double chordal_error;
    int expected;
    char const* field;
  } const rows[] = {
      {"first above the length", make(law_kind::geometric, 0, 100, 0, 1.2, 0), 0,
       tavix::filum::law_bad_first, "first"},
      {"ratio below 1", make(law_kind::geometric, 0, 0.01, 0, 0.5, 0), 0,
       tavix::filum::law_bad_ratio, "ratio"},
      {"ends above the length", make(law_kind::tanh, 10, 1.5, 1.5, 0, 0), 0,
       tavix::filum::law_bad_last, "last"},
      {"closed with 2 cells", make(law_kind::cosine, 2, 0, 0, 0, 0), 0,
       tavix::filum::law_bad_count, "count"},
      {"a law with a tolerance", make(law_kind::cosine, 20, 0, 0, 0, 0), 1e-3,
       tavix::filum::curve_option_status(16), "law"},
      {"no such kind", make(static_cast<law_kind>(42), 20, 0, 0, 0, 0), 0,
       tavix::filum::curve_option_status(16), "law"},
  };
  for (auto const& row : rows) {
    SCOPED_TRACE(row.name);
    tavix::dense2D<double> pos = to_pos(cc.points);
    curve c;
    // Set for every row, since the row with 2 cells is refused for being closed.
    c.closed = true;
    c.indices = iota(cc.points.size());
    curve_options o;
    o.law = row.law;
    o.chordal_error = row.chordal_error;
    curve_mesh mesh;
    // Must be taken before the call. It includes the positions, as mesh_curve may add nodes to
    // them.
    Outputs const snap(pos, mesh.nodes, mesh.params, mesh.sizes, mesh.edges);
    EXPECT_EQ(tavix::filum::mesh_curve(pos, c, o, mesh), row.expected);
    EXPECT_TRUE(snap.unchanged());
    // Looks up the expected status, not the returned one, so the name is checked even if the call
    // gives another.
    EXPECT_STREQ(tavix::filum::curve_status_name(row.expected), row.field);
  }
}
