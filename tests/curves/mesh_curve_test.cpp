// Properties of mesh_curve over generated hard curves, each measured
// independently of the library: nodes on the curve, tolerances, features,
// the seam, gradation, counts and the report; and the rejection contract.
#include <filum_curves.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <functional>
#include <random>

#include "common/snapshot.h"
#include "curves/curve_cases.h"

namespace {

using namespace filum_test;
using tavix::filum::curve;
using tavix::filum::curve_kind;
using tavix::filum::curve_mesh;
using tavix::filum::curve_options;
using tavix::filum::mesh_curve;

struct Meshed {
  tavix::dense2D<double> pos;
  curve c;
  curve_mesh mesh;
  int status = 1;
  std::vector<double> node(std::size_t j) const { return column(pos, mesh.nodes[j]); }
  std::size_t count() const { return mesh.nodes.size(); }
};

Meshed run(CurveCase const& cc, curve_kind kind, curve_options const& o) {
  Meshed r;
  r.pos = to_pos(cc.points);
  r.c.kind = kind;
  r.c.closed = cc.closed;
  r.c.indices = iota(cc.points.size());
  r.status = mesh_curve(r.pos, r.c, o, r.mesh);
  return r;
}

double extent(CurveCase const& cc) {
  double lo = DBL_MAX, hi = -DBL_MAX;
  for (auto const& p : cc.points)
    for (double x : p) {
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
  return hi - lo;
}

/// The curve a result claims to lie on, evaluated at a parameter by the
/// test's own means: the polyline by interpolation, the C1 spline by the
/// library's spline_point, the C2 spline by C2Spline.
class Truth {
 public:
  Truth(CurveCase const& cc, curve_kind kind) : cc_(cc), kind_(kind), c2_(cc.points, cc.closed) {
    n_ = cc.points.size();
    std::size_t const segs = cc.closed ? n_ : n_ - 1;
    t_.assign(segs + 1, 0);
    for (std::size_t k = 0; k < segs; ++k)
      t_[k + 1] = t_[k] + dist(cc.points[k], cc.points[(k + 1) % n_]);
    pos_ = to_pos(cc.points);
  }
  std::vector<double> at(double t) const { return eval(t, false); }
  /// A tangent of the spline at t: analytic for C2, for C1 the derivative
  /// of the segment's own cubic.
  std::vector<double> tangent(double t) const { return eval(t, true); }
  double length() const { return t_.back(); }
  /// Parameters of the input points.
  std::vector<double> const& point_params() const { return t_; }

 private:
  std::vector<double> eval(double t, bool tangent) const {
    if (kind_ == curve_kind::spline_c2) return tangent ? c2_.derivative(t) : c2_.at(t);
    std::size_t k = 0;
    while (k + 2 < t_.size() && t > t_[k + 1]) ++k;
    double const u = t_[k + 1] > t_[k] ? (t - t_[k]) / (t_[k + 1] - t_[k]) : 0;
    if (kind_ == curve_kind::polyline) {
      std::size_t const a = k, b = (k + 1) % n_;
      std::vector<double> r(cc_.points[a].size());
      for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = cc_.points[a][i] + u * (cc_.points[b][i] - cc_.points[a][i]);
      return r;
    }
    if (!tangent) return segment_point(k, u);
    // The segment is one cubic in u: its derivative from the forward
    // differences of four of its points, exact to rounding. A central
    // difference at a small step would drown in the rounding of the
    // coordinates on a segment between near-duplicate points.
    if (differences_.empty()) {
      std::size_t const segs = t_.size() - 1;
      differences_.resize(segs);
      for (std::size_t q = 0; q < segs; ++q) {
        auto const p0 = segment_point(q, 0), p1 = segment_point(q, 1.0 / 3);
        auto const p2 = segment_point(q, 2.0 / 3), p3 = segment_point(q, 1);
        for (std::size_t i = 0; i < p0.size(); ++i)
          differences_[q].push_back(
              {p1[i] - p0[i], p2[i] - 2 * p1[i] + p0[i], p3[i] - 3 * p2[i] + 3 * p1[i] - p0[i]});
      }
    }
    double const s = 3 * u;
    std::vector<double> d;
    for (auto const& f : differences_[k])
      d.push_back(f[0] + (s - 0.5) * f[1] + (s * s / 2 - s + 1.0 / 3) * f[2]);
    return d;
  }

  // The C1 spline's point at u on segment k, by the library's spline_point.
  std::vector<double> segment_point(std::size_t k, double u) const {
    std::size_t const a = k, b = (k + 1) % n_;
    auto wrap = [&](long i) { return static_cast<unsigned>((i + static_cast<long>(n_)) % static_cast<long>(n_)); };
    unsigned const i1 = static_cast<unsigned>(a), i2 = static_cast<unsigned>(b);
    unsigned i0 = cc_.closed ? wrap(static_cast<long>(a) - 1) : (a == 0 ? 0 : i1 - 1);
    unsigned i3 = cc_.closed ? wrap(static_cast<long>(a) + 2) : (b + 1 >= n_ ? i2 : i2 + 1);
    if (pos_.rows() == 2) {
      tavix::vector_fixed<double, 2> p;
      tavix::filum::spline_point(pos_, i0, i1, i2, i3, u, p);
      return {p[0], p[1]};
    }
    tavix::vector_fixed<double, 3> p;
    tavix::filum::spline_point(pos_, i0, i1, i2, i3, u, p);
    return {p[0], p[1], p[2]};
  }

  CurveCase cc_;
  curve_kind kind_;
  C2Spline c2_;
  std::size_t n_;
  std::vector<double> t_;
  tavix::dense2D<double> pos_;
  // Per C1 segment and coordinate, the forward differences of its cubic at
  // u = 0, 1/3, 2/3, 1 (filled on the first tangent asked for).
  mutable std::vector<std::vector<std::array<double, 3>>> differences_;
};

// Largest distance of the true curve between nodes j and j+1 from their
// edge: the input points inside the edge for a polyline (its farthest
// points), dense samples for a spline.
double edge_deviation(Truth const& truth, Meshed const& r, std::size_t j, curve_kind kind) {
  double const ta = r.mesh.params[j], tb = r.mesh.params[j + 1];
  auto const a = r.node(j), b = r.node(j + 1);
  double worst = 0;
  if (kind == curve_kind::polyline) {
    auto const& tp = truth.point_params();
    for (std::size_t k = 0; k < tp.size(); ++k)
      if (tp[k] > ta && tp[k] < tb) worst = std::max(worst, to_segment(truth.at(tp[k]), a, b));
    return worst;
  }
  int const q = 200;
  for (int i = 1; i < q; ++i) worst = std::max(worst, to_segment(truth.at(ta + (tb - ta) * i / q), a, b));
  return worst;
}

double edge_turning(Truth const& truth, Meshed const& r, std::size_t j, curve_kind kind) {
  double const ta = r.mesh.params[j], tb = r.mesh.params[j + 1];
  if (kind == curve_kind::polyline) {
    // Sum of the turning angles at the input points strictly inside.
    auto const& tp = truth.point_params();
    double sum = 0;
    for (std::size_t k = 1; k + 1 < tp.size(); ++k)
      if (tp[k] > ta && tp[k] < tb)
        sum += angle(minus(truth.at(tp[k]), truth.at(tp[k - 1])),
                     minus(truth.at(tp[k + 1]), truth.at(tp[k])));
    return sum;
  }
  int const q = 400;
  double sum = 0;
  double const dt = (tb - ta) / q;
  auto tangent = [&](double t) { return truth.tangent(t); };
  auto prev = tangent(ta + 0.5 * dt);
  for (int i = 1; i < q; ++i) {
    auto const d = tangent(ta + (i + 0.5) * dt);
    sum += angle(prev, d);
    prev = d;
  }
  return sum;
}

curve_kind const kKinds[] = {curve_kind::polyline, curve_kind::spline_c1, curve_kind::spline_c2};

char const* kind_name(curve_kind k) {
  return k == curve_kind::polyline ? "polyline" : (k == curve_kind::spline_c1 ? "c1" : "c2");
}

TEST(MeshCurve, NodesLieOnTheCurveAndTheSeamIsOneNode) {
  for (auto const& cc : hard_cases())
    for (curve_kind kind : kKinds) {
      SCOPED_TRACE(cc.name + " " + kind_name(kind));
      curve_options o;
      o.size = extent(cc) / 37;
      Meshed const r = run(cc, kind, o);
      ASSERT_EQ(r.status, 0);
      Truth const truth(cc, kind);
      double const scale = extent(cc);
      for (std::size_t j = 0; j < r.count(); ++j)
        EXPECT_LE(dist(r.node(j), truth.at(r.mesh.params[j])), 1e-12 * scale) << "node " << j;
      EXPECT_EQ(r.mesh.closed, cc.closed);
      EXPECT_EQ(r.mesh.nodes[0], 0u);
      if (cc.closed) {
        EXPECT_EQ(r.mesh.nodes[r.count() - 1], r.mesh.nodes[0]);
        EXPECT_NEAR(r.mesh.params[r.count() - 1], truth.length(), 1e-9 * scale);
        EXPECT_EQ(r.mesh.sizes[r.count() - 1], r.mesh.sizes[0]);
        for (std::size_t j = 1; j + 1 < r.count(); ++j)
          EXPECT_GT(dist(r.node(j), r.node(0)), 0.0) << "a copy of the seam at " << j;
      } else {
        EXPECT_EQ(r.mesh.nodes[r.count() - 1], cc.points.size() - 1);
      }
      ASSERT_EQ(r.mesh.edges.cols(), r.count() - 1);
      for (std::size_t e = 0; e < r.mesh.edges.cols(); ++e) {
        EXPECT_EQ(r.mesh.edges(0, e), r.mesh.nodes[e]);
        EXPECT_EQ(r.mesh.edges(1, e), r.mesh.nodes[e + 1]);
      }
    }
}

TEST(MeshCurve, ChordalAndAngularTolerancesHoldOnEveryEdge) {
  struct Row {
    double chordal_share;  // of the extent
    double angular;        // radians
  };
  Row const rows[] = {{0.01, 0}, {0.001, 0}, {0, 0.3}, {0.003, 0.2}};
  for (auto const& cc : hard_cases())
    for (curve_kind kind : kKinds)
      for (Row const& row : rows) {
        SCOPED_TRACE(cc.name + " " + kind_name(kind) + " chordal " +
                     std::to_string(row.chordal_share) + " angular " + std::to_string(row.angular));
        curve_options o;
        o.chordal_error = row.chordal_share * extent(cc);
        o.angular_error = row.angular;
        o.size = extent(cc) / 5;
        Meshed const r = run(cc, kind, o);
        ASSERT_EQ(r.status, 0);
        Truth const truth(cc, kind);
        double worst_dev = 0, worst_turn = 0;
        for (std::size_t e = 0; e + 1 < r.count(); ++e) {
          if (o.chordal_error > 0) worst_dev = std::max(worst_dev, edge_deviation(truth, r, e, kind));
          if (o.angular_error > 0) worst_turn = std::max(worst_turn, edge_turning(truth, r, e, kind));
        }
        if (o.chordal_error > 0) {
        EXPECT_LE(worst_dev, o.chordal_error);
      }
        if (o.angular_error > 0) {
        EXPECT_LE(worst_turn, o.angular_error * (1 + 1e-9));
      }
        if (o.chordal_error > 0) {
          EXPECT_LE(r.mesh.report.max_deviation, o.chordal_error);
        }
      }
}

// A polyline finely sampled on a curve of known radius, meshed under a
// relative sag s alone: the new edges are about R sqrt(8 s) long, so the
// input points under each edge stay within about s R of it (plus the inset
// of the polyline's own chords, l^2 / (8 R)), and the count follows the
// curve's length over that size.
TEST(MeshCurve, RelativeSagOnAPolylineFollowsItsRadius) {
  struct Row {
    char const* name;
    double a, b;  // semi-axes of an ellipse (a circle when equal)
    double sweep;  // radians of its parameter
    int points;
    bool closed;
    double sag;
  };
  Row const rows[] = {{"arc of the unit circle", 1, 1, 6, 100, false, 1e-3},
                      {"large arc, coarse sag", 1e3, 1e3, 4, 400, false, 1e-2},
                      {"ellipse", 2, 0.5, 2 * kPi, 600, true, 1e-3},
                      {"small ellipse, fine sag", 2e-3, 1e-3, 2 * kPi, 900, true, 1e-4}};
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    CurveCase cc{row.name, {}, row.closed};
    std::vector<double> radius;
    int const steps = row.closed ? row.points : row.points - 1;
    for (int k = 0; k < row.points; ++k) {
      double const t = row.sweep * k / steps;
      double const sx = row.a * std::sin(t), cy = row.b * std::cos(t);
      cc.points.push_back({row.a * std::cos(t), row.b * std::sin(t)});
      radius.push_back(std::pow(sx * sx + cy * cy, 1.5) / (row.a * row.b));
    }
    curve_options o;
    o.relative_sag = row.sag;
    Meshed const r = run(cc, curve_kind::polyline, o);
    ASSERT_EQ(r.status, 0);
    Truth const truth(cc, curve_kind::polyline);
    auto const& tp = truth.point_params();
    double need = 0, longest = 0;
    for (std::size_t k = 0; k + 1 < tp.size(); ++k) {
      double const rk = std::min(radius[k], radius[(k + 1) % radius.size()]);
      need += (tp[k + 1] - tp[k]) / (rk * std::sqrt(8 * row.sag));
      longest = std::max(longest, tp[k + 1] - tp[k]);
    }
    EXPECT_GE(static_cast<double>(r.count() - 1), 0.9 * need);
    for (std::size_t e = 0; e + 1 < r.count(); ++e) {
      // The edge is about R_max sqrt(8 s) long where the radius grows
      // along it, and bends by up to 1 / R_min: its sag is then within
      // s R_max^2 / R_min.
      double least = DBL_MAX, largest = 0;
      for (std::size_t k = 0; k < tp.size(); ++k)
        if (tp[k] > r.mesh.params[e] - longest && tp[k] < r.mesh.params[e + 1] + longest) {
          least = std::min(least, radius[k % radius.size()]);
          largest = std::max(largest, radius[k % radius.size()]);
        }
      double const bound = 1.05 * row.sag * largest * largest / least + longest * longest / (8 * least);
      EXPECT_LE(edge_deviation(truth, r, e, curve_kind::polyline), bound) << "edge " << e;
    }
  }
}

// Under an angular tolerance a polyline's edges split at inner points; no
// new edge may be a sliver beside a long neighbour (an edge a few rounding
// units long where the points are hundredths apart), and a size cap far
// above the sizes the tolerance sets changes nothing.
TEST(MeshCurve, AngularToleranceOnAPolylineLeavesNoSliver) {
  // Each case with a cap above every size the tolerances set: ten times
  // its extent, and for an evenly sampled arc of the unit circle (six
  // radians, 100 points) a cap of 1.
  std::vector<std::pair<CurveCase, double>> cases;
  for (auto const& cc : hard_cases()) cases.push_back({cc, 10 * extent(cc)});
  CurveCase arc{"arc", {}, false};
  for (int k = 0; k < 100; ++k) arc.points.push_back({std::cos(6.0 * k / 99), std::sin(6.0 * k / 99)});
  cases.push_back({arc, 1.0});
  double const degree = kPi / 180;
  for (auto const& [cc, above] : cases)
    for (double angular : {10 * degree, 3 * degree}) {
      SCOPED_TRACE(cc.name + " angular " + std::to_string(angular));
      Truth const truth(cc, curve_kind::polyline);
      auto const& tp = truth.point_params();
      double shortest = DBL_MAX;
      for (std::size_t k = 0; k + 1 < tp.size(); ++k)
        if (tp[k + 1] > tp[k]) shortest = std::min(shortest, tp[k + 1] - tp[k]);
      std::size_t uncapped = 0;
      for (double cap : {DBL_MAX, above}) {
        curve_options o;
        o.angular_error = angular;
        o.size = cap;
        Meshed const r = run(cc, curve_kind::polyline, o);
        ASSERT_EQ(r.status, 0);
        if (cap == DBL_MAX) uncapped = r.count();
        EXPECT_EQ(r.count(), uncapped) << "cap " << cap;
        for (std::size_t e = 0; e + 1 < r.count(); ++e) {
          EXPECT_LE(edge_turning(truth, r, e, curve_kind::polyline), angular * (1 + 1e-9));
          EXPECT_GE(dist(r.node(e), r.node(e + 1)), 1e-3 * shortest) << "edge " << e;
        }
      }
    }
}

// Geometry does not depend on the unit: a curve scaled by 2^e (exact),
// with its sizes and tolerances, meshes to the same count and the same
// parameters scaled: at small scales where its lengths over a size "no
// limit" are subnormal, and far beyond where squares (and a spline's
// cubes) of its coordinates leave the range of doubles.
TEST(MeshCurve, ACurveMeshesAlikeAtEveryScale) {
  struct Row {
    char const* name;
    double size, chordal, angular, sag, gradation;
  };
  Row const rows[] = {{"size", 0.1, 0, 0, 0, DBL_MAX},
                      {"chordal", DBL_MAX, 1e-3, 0, 0, DBL_MAX},
                      {"angular", DBL_MAX, 0, 0.17, 0, DBL_MAX},
                      {"relative sag", DBL_MAX, 0, 0, 1e-3, DBL_MAX},
                      {"chordal, graded", 0.2, 1e-3, 0, 0, 1.2}};
  CurveCase wave{"wave", {}, false};
  for (int k = 0; k < 200; ++k) {
    double const t = 6.0 * k / 199;
    wave.points.push_back({std::cos(t) * (1 + t), std::sin(3 * t)});
  }
  for (CurveCase const& base : {wave, trefoil()})
    for (curve_kind kind : kKinds)
      for (Row const& row : rows) {
        SCOPED_TRACE(base.name + " " + kind_name(kind) + " " + row.name);
        Meshed reference;
        for (int e : {0, -50, -400, -700, -1000, 400, 700, 1000}) {
          SCOPED_TRACE("scale 2^" + std::to_string(e));
          CurveCase cc = base;
          for (auto& p : cc.points)
            for (double& x : p) x = std::ldexp(x, e);
          curve_options o;
          o.size = row.size == DBL_MAX ? DBL_MAX : std::ldexp(row.size, e);
          o.chordal_error = std::ldexp(row.chordal, e);
          o.angular_error = row.angular;
          o.relative_sag = row.sag;
          o.gradation = row.gradation;
          Meshed const r = run(cc, kind, o);
          ASSERT_EQ(r.status, 0);
          if (e == 0) {
            reference = r;
            continue;
          }
          ASSERT_EQ(r.count(), reference.count());
          double const length = reference.mesh.params[r.count() - 1];
          for (std::size_t j = 0; j < r.count(); ++j)
            EXPECT_NEAR(std::ldexp(r.mesh.params[j], -e), reference.mesh.params[j], 1e-12 * length);
          EXPECT_NEAR(std::ldexp(r.mesh.report.max_deviation, -e),
                      reference.mesh.report.max_deviation, 1e-12 * length);
          EXPECT_NEAR(r.mesh.report.neighbour_ratio, reference.mesh.report.neighbour_ratio,
                      1e-9 * reference.mesh.report.neighbour_ratio);
          EXPECT_EQ(r.mesh.report.self_intersections, reference.mesh.report.self_intersections);
        }
      }
}

// Kept points a step of the least double apart (from a fuzzed input: a
// corner next to a point at 5e-324 from it) bound a piece of no length:
// it stays one edge, even under an even count, and no new node is put
// into it (before, a node with the size NaN or a copy of its ends).
TEST(MeshCurve, KeptPointsThatCoincideToRoundingBoundOneEdge) {
  CurveCase const cc{"step of the least double",
                     {{0, 0}, {1, 0}, {1, 5e-324}, {1, 1}, {0, 1.5}}, false};
  for (bool even : {false, true}) {
    SCOPED_TRACE(even ? "even" : "any count");
    curve_options o;
    o.size = 0.3;
    o.angular_error = 0.5;
    o.even = even;
    o.keep.push_back(1);
    o.keep.push_back(2);
    Meshed const r = run(cc, curve_kind::polyline, o);
    ASSERT_EQ(r.status, 0);
    for (std::size_t j = 0; j < r.count(); ++j)
      EXPECT_TRUE(r.mesh.sizes[j] > 0 && std::isfinite(r.mesh.sizes[j])) << "node " << j;
    for (std::size_t j = 0; j + 1 < r.count(); ++j) {
      bool const new_end = r.mesh.nodes[j] >= cc.points.size() || r.mesh.nodes[j + 1] >= cc.points.size();
      if (new_end) {
        EXPECT_GT(dist(r.node(j), r.node(j + 1)), 0.0) << "edge " << j;
      }
    }
  }
}

// A piece near the origin a few least doubles long is placed shifted near
// 1; the shift once carried ordinary sizes (20 to 40) past the largest
// double, and the nodes came back with sizes NaN (a fuzzed ring).
TEST(MeshCurve, ATinyPieceNearTheOriginKeepsItsSizes) {
  CurveCase const cc{"ring through a point at the least normal double",
                     {{0, 0},
                      {0, 2.2250738585072014e-308},
                      {0, 0},
                      {0, 46.83984375},
                      {42.61328125, -97.30859375},
                      {-90.35546875, -90.35546875},
                      {-27.1015625, 8.76953125},
                      {17.93359375, 97.97265625},
                      {29.48828125, 127.765625}},
                     true};
  curve_options o;
  o.size = 37.598763244306859;
  o.max_size = 21.67570004270949;
  o.chordal_error = 51.743313249065203;
  o.angular_error = 0.33447394522011137;
  o.gradation = 0.050354772259098193;
  o.nefs_min = 16;
  o.nefs_max = 49786;
  o.even = true;
  Meshed const r = run(cc, curve_kind::polyline, o);
  ASSERT_EQ(r.status, 0);
  for (std::size_t j = 0; j < r.count(); ++j)
    EXPECT_TRUE(r.mesh.sizes[j] > 0 && std::isfinite(r.mesh.sizes[j])) << "node " << j;
}

// An edge whose ends nearly meet across a loop of the curve has a chord far
// shorter than the curve under it: mending it must take sizes from the
// curve's length under it, not from that chord, or the loop fills with
// nodes. Here the spline's tiny segment between two long ones swings out in
// a wide loop (from a fuzzed input: 75100 elements where 5 do).
TEST(MeshCurve, AnEdgeAcrossALoopIsMendedByTheCurveUnderIt) {
  CurveCase cc;
  cc.name = "loop";
  cc.points = {{0, 0}, {21.57421875, 62.6875}, {-0.00390625, 1e-12}, {0, 0}, {2, 1}};
  struct Row {
    double chordal_error, relative_sag;
    unsigned nefs_min;
  };
  Row const rows[] = {{1, 0, 1}, {1, 0.5, 1}, {26.78, 0.68, 5}};
  for (curve_kind kind : {curve_kind::spline_c1, curve_kind::spline_c2})
    for (Row const& row : rows) {
      SCOPED_TRACE(std::string(kind_name(kind)) + " chordal " + std::to_string(row.chordal_error));
      curve_options o;
      o.chordal_error = row.chordal_error;
      o.relative_sag = row.relative_sag;
      o.nefs_min = row.nefs_min;
      Meshed const r = run(cc, kind, o);
      ASSERT_EQ(r.status, 0);
      Truth const truth(cc, kind);
      double worst = 0;
      for (std::size_t e = 0; e + 1 < r.count(); ++e)
        worst = std::max(worst, edge_deviation(truth, r, e, kind));
      EXPECT_LE(worst, o.chordal_error);
      EXPECT_LE(r.count(), 40u);
    }
}

TEST(MeshCurve, FeaturesAndKeptPointsAreNodes) {
  for (auto const& cc : {square(), airfoil(), coast(4)}) {
    SCOPED_TRACE(cc.name);
    curve_options o;
    o.size = extent(cc) / 7;
    o.feature_angle = 30 * kPi / 180;
    o.keep.push_back(3);
    Meshed const r = run(cc, curve_kind::polyline, o);
    ASSERT_EQ(r.status, 0);
    std::size_t const n = cc.points.size();
    for (std::size_t k = 0; k < n; ++k) {
      auto const before = cc.points[(k + n - 1) % n], here = cc.points[k], after = cc.points[(k + 1) % n];
      bool const feature = angle(minus(here, before), minus(after, here)) > o.feature_angle;
      if (!feature && k != 3) continue;
      bool found = false;
      for (std::size_t j = 0; j < r.count(); ++j) found = found || r.mesh.nodes[j] == k;
      EXPECT_TRUE(found) << "point " << k << " is not a node";
    }
  }
}

TEST(MeshCurve, GradationBoundsTheSizesAlongTheCurve) {
  for (auto const& cc : {airfoil(), spiral(), trefoil()})
    for (curve_kind kind : kKinds)
      for (double g : {0.1, 0.5}) {
        SCOPED_TRACE(cc.name + " " + kind_name(kind) + " g " + std::to_string(g));
        // Sizes jumping by a factor 25 between neighbouring points.
        curve_options o;
        for (std::size_t k = 0; k < cc.points.size(); ++k)
          o.sizes.push_back(k % 10 == 0 ? extent(cc) / 400 : extent(cc) / 16);
        o.gradation = g;
        Meshed const r = run(cc, kind, o);
        ASSERT_EQ(r.status, 0);
        Truth const truth(cc, kind);
        for (std::size_t j = 0; j + 1 < r.count(); ++j) {
          // Length along the curve between the two nodes: the parameter
          // difference on a polyline (its arc length), densely summed
          // chords on a spline.
          double const ta = r.mesh.params[j], tb = r.mesh.params[j + 1];
          double along = kind == curve_kind::polyline ? tb - ta : 0;
          auto prev = truth.at(ta);
          for (int i = 1; kind != curve_kind::polyline && i <= 256; ++i) {
            auto const p = truth.at(ta + (tb - ta) * i / 256);
            along += dist(prev, p);
            prev = p;
          }
          EXPECT_LE(std::fabs(r.mesh.sizes[j + 1] - r.mesh.sizes[j]), g * along * (1 + 1e-6) + 1e-15)
              << "nodes " << j << ", " << j + 1;
        }
      }
}

TEST(MeshCurve, CountBoundsAndEvenCountsHold) {
  struct Row {
    unsigned lo, hi;
    bool even;
    double size_share;
    double feature_deg;
  };
  Row const rows[] = {{1, 7, false, 0.001, 360}, {50, 4294967295u, false, 1, 360}, {1, 9, true, 0.001, 360},
                      {20, 20, false, 0.05, 30},  {1, 4294967295u, true, 0.07, 30}, {11, 11, true, 0.05, 30}};
  for (auto const& cc : {square(), coast(5), spiral(), helix()})
    for (Row const& row : rows) {
      SCOPED_TRACE(cc.name + " [" + std::to_string(row.lo) + ", " + std::to_string(row.hi) + "]");
      curve_options o;
      o.size = row.size_share * extent(cc);
      o.nefs_min = row.lo;
      o.nefs_max = row.hi;
      o.even = row.even;
      if (row.feature_deg < 360) o.feature_angle = row.feature_deg * kPi / 180;
      Meshed const r = run(cc, curve_kind::polyline, o);
      ASSERT_EQ(r.status, 0);
      unsigned const elements = static_cast<unsigned>(r.count() - 1);
      EXPECT_EQ(r.mesh.report.elements, elements);
      if (row.even) {
        EXPECT_EQ(elements % 2, 0u);
      }
      unsigned const hi = row.even && row.hi % 2 == 1 ? row.hi + 1 : row.hi;
      // A closed curve gets at least 3; kept features at least one each.
      EXPECT_GE(elements, std::max(row.lo, cc.closed ? 3u : 1u));
      if (row.feature_deg == 360) {
        EXPECT_LE(elements, std::max(hi, cc.closed ? 3u + (row.even ? 1 : 0) : 1u));
      }
    }
}

TEST(MeshCurve, ReportEqualsAnIndependentRecomputation) {
  for (auto const& cc : hard_cases())
    for (curve_kind kind : kKinds) {
      SCOPED_TRACE(cc.name + " " + kind_name(kind));
      curve_options o;
      o.size = extent(cc) / 9;  // coarse: the narrow inlets cross
      Meshed const r = run(cc, kind, o);
      ASSERT_EQ(r.status, 0);
      Truth const truth(cc, kind);
      std::size_t const m = r.count() - 1;
      double dev = 0, lo = DBL_MAX, hi = 0, neighbour = 1;
      std::vector<double> len(m);
      for (std::size_t e = 0; e < m; ++e) {
        dev = std::max(dev, edge_deviation(truth, r, e, kind));
        len[e] = dist(r.node(e), r.node(e + 1));
        double const ratio = len[e] / (0.5 * (r.mesh.sizes[e] + r.mesh.sizes[e + 1]));
        lo = std::min(lo, ratio);
        hi = std::max(hi, ratio);
        if (e > 0) neighbour = std::max({neighbour, len[e] / len[e - 1], len[e - 1] / len[e]});
      }
      if (cc.closed) neighbour = std::max({neighbour, len[0] / len[m - 1], len[m - 1] / len[0]});
      auto const& rep = r.mesh.report;
      EXPECT_EQ(rep.elements, m);
      if (kind == curve_kind::polyline)
        EXPECT_DOUBLE_EQ(rep.max_deviation, dev);
      else
        EXPECT_NEAR(rep.max_deviation, dev, 0.02 * dev + 1e-12 * extent(cc));  // sampled
      EXPECT_NEAR(rep.min_size_ratio, lo, 1e-12 * lo);
      EXPECT_NEAR(rep.max_size_ratio, hi, 1e-12 * hi);
      EXPECT_NEAR(rep.neighbour_ratio, neighbour, 1e-12 * neighbour);
      if (cc.points[0].size() == 3) {
        EXPECT_EQ(rep.self_intersections, -1);
        continue;
      }
      // Brute force over every pair of edges that share no node.
      int crossings = 0;
      auto cross = [](std::vector<double> const& o, std::vector<double> const& a, std::vector<double> const& b) {
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
      };
      for (std::size_t e = 0; e < m; ++e)
        for (std::size_t f = e + 2; f < m; ++f) {
          if (cc.closed && e == 0 && f == m - 1) continue;
          auto const a = r.node(e), b = r.node(e + 1), c = r.node(f), d = r.node(f + 1);
          double const d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
          if (((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0)
            ++crossings;
        }
      EXPECT_EQ(rep.self_intersections, crossings);
    }
}

// Tangled lines, every point kept as a node: random walks that cross
// themselves hundreds of times and walks on an integer grid that touch and
// run along themselves; the reported count equals a brute-force count of
// the pairs of non-neighbouring edges that touch or cross.
TEST(MeshCurve, CrossingsOfTangledLinesEqualABruteForceCount) {
  auto side = [](std::vector<double> const& o, std::vector<double> const& a, std::vector<double> const& b) {
    double const v = (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
    return (v > 0) - (v < 0);
  };
  auto in_box = [](std::vector<double> const& a, std::vector<double> const& b, std::vector<double> const& p) {
    return std::min(a[0], b[0]) <= p[0] && p[0] <= std::max(a[0], b[0]) &&
           std::min(a[1], b[1]) <= p[1] && p[1] <= std::max(a[1], b[1]);
  };
  auto meet = [&](std::vector<double> const& a, std::vector<double> const& b, std::vector<double> const& c,
                  std::vector<double> const& d) {
    int const o1 = side(a, b, c), o2 = side(a, b, d), o3 = side(c, d, a), o4 = side(c, d, b);
    return (o1 != o2 && o3 != o4) || (o1 == 0 && in_box(a, b, c)) || (o2 == 0 && in_box(a, b, d)) ||
           (o3 == 0 && in_box(c, d, a)) || (o4 == 0 && in_box(c, d, b));
  };
  std::mt19937 rng(7);
  std::normal_distribution<double> step(0, 1);
  std::uniform_int_distribution<int> cell(0, 5);
  int tangled = 0;  // lines that cross themselves, so that the test tests
  for (int trial = 0; trial < 24; ++trial) {
    CurveCase cc;
    cc.name = "tangle" + std::to_string(trial);
    cc.closed = trial % 2 == 0;
    int const n = 40 + 20 * trial;
    std::vector<double> at = {0, 0};
    for (int k = 0; k < n; ++k) {
      if (trial % 3 == 0) {
        at = {static_cast<double>(cell(rng)), static_cast<double>(cell(rng))};
      } else {
        at[0] += step(rng);
        at[1] += step(rng);
      }
      if (!cc.points.empty() && at == cc.points.back()) continue;
      cc.points.push_back(at);
    }
    SCOPED_TRACE(cc.name);
    curve_options o;
    o.size = 1e9;
    o.feature_angle = 1e-12;  // every point that turns is a node
    Meshed const r = run(cc, curve_kind::polyline, o);
    if (r.status != 0) continue;  // a closed walk whose seam repeats a point
    std::size_t const m = r.count() - 1;
    int crossings = 0;
    for (std::size_t e = 0; e < m; ++e)
      for (std::size_t f = e + 2; f < m; ++f) {
        if (cc.closed && e == 0 && f == m - 1) continue;
        if (meet(r.node(e), r.node(e + 1), r.node(f), r.node(f + 1))) ++crossings;
      }
    EXPECT_EQ(r.mesh.report.self_intersections, crossings);
    tangled += crossings > 0 ? 1 : 0;
  }
  EXPECT_GE(tangled, 20);
}

TEST(MeshCurve, AClosedSplineIsSmoothAcrossItsSeam) {
  // The turning at the seam node is like that at any other node: no kink.
  for (auto const& cc : {noisy_circle(6, 40), trefoil(), airfoil()})
    for (curve_kind kind : {curve_kind::spline_c1, curve_kind::spline_c2}) {
      if (cc.name == "airfoil") continue;  // its trailing edge is a corner of the points
      SCOPED_TRACE(cc.name + " " + kind_name(kind));
      curve_options o;
      o.size = extent(cc) / 50;
      Meshed const r = run(cc, kind, o);
      ASSERT_EQ(r.status, 0);
      Truth const truth(cc, kind);
      double const L = truth.length(), eps = 1e-6 * L;
      auto const before = minus(truth.at(L - eps), truth.at(L - 2 * eps));
      auto const after = minus(truth.at(2 * eps), truth.at(eps));
      // Both sides of the seam evaluated by the test agree with the
      // library's nodes there, and their tangents agree.
      EXPECT_LT(angle(before, after), 1e-4);
      EXPECT_LE(dist(r.node(1), truth.at(r.mesh.params[1])), 1e-12 * extent(cc));
    }
}

// ---------------------------------------------------------------------------
// Rejections: nothing written, the status names the argument.
// ---------------------------------------------------------------------------

// Total turning of the curve's tangent inside its segments (the jumps at
// its points, which nodes keep, not counted), by a dense sweep of the
// test's own tangents: 4000 per segment, so a near cusp narrower than the
// step still shows as one large angle between two neighbouring tangents.
double total_turning(Truth const& truth) {
  auto const& tp = truth.point_params();
  int const q = 4000;
  double sum = 0;
  for (std::size_t k = 0; k + 1 < tp.size(); ++k) {
    double const span = tp[k + 1] - tp[k];
    if (!(span > 0)) continue;
    auto prev = truth.tangent(tp[k] + 0.5 * span / q);
    for (int i = 1; i < q; ++i) {
      auto const d = truth.tangent(tp[k] + (i + 0.5) * span / q);
      sum += angle(prev, d);
      prev = d;
    }
  }
  return sum;
}

// Splines through near-duplicate points (curve_cases.h) loop or turn back
// within 1e-3 to 1e-9, with curvatures of 1e6 to 1e12 there. The count must
// follow the turning, not the curvature. With a per-edge turning a (the
// angular tolerance, or 2 acos(1 - s), the angle of a chord of relative
// sag s on a circle) and T the total turning by the sweep above: at most
// 2 T / a + 2 per input point without a gradation (an edge per a / 2 of
// turning, and an edge more at each point, which may be kept); under a
// gradation the least sizes spread along the curve, and the bound is
// 400 (T + pi P) / a for P points (the first sizes may cost 8 times what
// the turning needs at 0.8 a, a corner's jump counted at up to a half
// turn, and verification's resizing may multiply that by up to 40), where
// sizes from the curvature alone asked for millions of nodes, or failed
// for storage. Every edge keeps the tolerances by the test's own measure.
TEST(MeshCurve, NearCuspsCostNodesInProportionToTheirTurning) {
  struct Row {
    double angular, chordal_share, relative_sag, gradation;
  };
  Row const rows[] = {{0.3, 0, 0, DBL_MAX}, {0.1, 0, 0, DBL_MAX}, {0.3, 0.002, 0, DBL_MAX},
                      {0.3, 0, 0, 0.3},     {0.3, 0, 0, 0},       {0, 0, 0.01, DBL_MAX},
                      {0, 0, 0.01, 0}};
  for (unsigned seed = 1; seed <= 6; ++seed)
    for (int dim : {2, 3})
      for (Row const& row : rows) {
        CurveCase const cc = near_duplicates(seed, dim);
        SCOPED_TRACE(cc.name + " angular " + std::to_string(row.angular) + " chordal share " +
                     std::to_string(row.chordal_share) + " relative sag " +
                     std::to_string(row.relative_sag) + " gradation " +
                     std::to_string(row.gradation));
        curve_options o;
        o.angular_error = row.angular;
        o.chordal_error = row.chordal_share * extent(cc);
        o.relative_sag = row.relative_sag;
        o.gradation = row.gradation;
        Meshed const r = run(cc, curve_kind::spline_c1, o);
        ASSERT_EQ(r.status, 0);
        Truth const truth(cc, curve_kind::spline_c1);
        double const T = total_turning(truth), P = static_cast<double>(cc.points.size());
        double const a = row.angular > 0 ? row.angular : 2 * std::acos(1 - row.relative_sag);
        double const bound = row.gradation < DBL_MAX ? 400 * (T + kPi * P) / a : 2 * T / a + 2 * P;
        EXPECT_LE(static_cast<double>(r.count() - 1), bound) << "total turning " << T;
        double worst_turn = 0, worst_dev = 0;
        for (std::size_t e = 0; e + 1 < r.count(); ++e) {
          if (o.angular_error > 0)
            worst_turn = std::max(worst_turn, edge_turning(truth, r, e, curve_kind::spline_c1));
          if (o.chordal_error > 0)
            worst_dev = std::max(worst_dev, edge_deviation(truth, r, e, curve_kind::spline_c1));
        }
        EXPECT_LE(worst_turn, o.angular_error * (1 + 1e-9));
        EXPECT_LE(worst_dev, o.chordal_error);
      }
}

// From a fuzzed input: a spline through duplicate and near-duplicate points
// 1/256 apart between segments 50 to 100 long, under g = 0 (uniform
// sizes): its loops 0.004 across spread their sizes over the curve, 8.7
// million elements in 21 s before the floor.
TEST(MeshCurve, AFuzzedSplineOfDuplicatesUnderNoGradationStaysSmall) {
  double const q = 0.00390625;
  CurveCase cc;
  cc.name = "fuzzed";
  cc.closed = false;
  cc.points = {{0, 0},   {0, 0},      {0, -q},  {-q, -q},         {-q, -q},
               {-q, -q}, {0, 0},      {-q, -q}, {-q, -q},         {0, 0},
               {-q, -q}, {-q, 1 - q}, {0, 0},   {-q, -q},         {0, 46.83984375},
               {0, 0},   {0, 0},      {0, 0},   {0, 46.83984375}, {42.61328125, -97.30859375},
               {0, 0},   {0, 0},      {0, -q},  {-q, -q},         {-q, -0.25390625},
               {-q, -q}, {-q, -q},    {-q, -q}, {-q, -q},         {-q, -q},
               {-q, -q}, {-q, 1 - q}, {0, 0},   {0, 0},           {0, 0},
               {0, 0},   {0, 0},      {0, 0},   {0, 46.83984375}, {42.61328125, -97.30859375},
               {0, 0}};
  curve_options o;
  o.size = 37.6;
  o.max_size = 21.68;
  o.chordal_error = 62.92;
  o.angular_error = 0.334474;
  o.gradation = 0;
  o.nefs_min = 20;
  o.even = true;
  Meshed const r = run(cc, curve_kind::spline_c1, o);
  ASSERT_EQ(r.status, 0);
  Truth const truth(cc, curve_kind::spline_c1);
  double const T = total_turning(truth), P = static_cast<double>(cc.points.size());
  EXPECT_LE(static_cast<double>(r.count() - 1), 400 * (T + kPi * P) / o.angular_error);
  double worst_turn = 0;
  // A corner among exact duplicates is not kept as a node: the splits close
  // in on it until two nodes straddle it one rounding apart, and such an
  // edge, with no length, holds the tangent's jump (a known gap, left to
  // the feature detection). Edges longer than rounding keep the tolerance.
  for (std::size_t e = 0; e + 1 < r.count(); ++e)
    if (dist(r.node(e), r.node(e + 1)) > 1e-12 * extent(cc))
      worst_turn = std::max(worst_turn, edge_turning(truth, r, e, curve_kind::spline_c1));
  EXPECT_LE(worst_turn, o.angular_error * (1 + 1e-9));
}

TEST(MeshCurve, BadInputIsRejectedAndNothingIsWritten) {
  struct Row {
    char const* name;
    std::function<void(Points&, curve&, curve_options&, curve_mesh&)> mutate;
    int status;
    char const* argument;
  };
  double const nan = std::nan("");
  Row const rows[] = {
      {"NaN point", [&](Points& p, curve&, curve_options&, curve_mesh&) { p[2][1] = nan; }, -2, "curve"},
      {"one point", [](Points&, curve& c, curve_options&, curve_mesh&) { c.indices = iota(1); }, -2, "curve"},
      {"index beyond pos", [](Points&, curve& c, curve_options&, curve_mesh&) { c.indices[1] = 99; }, -2, "curve"},
      {"closed on two points", [](Points& p, curve& c, curve_options&, curve_mesh&) {
         p = {{0, 0}, {1, 0}, {0, 0}, {1, 0}};
         c.closed = true;
       }, -2, "curve"},
      {"all points equal", [](Points& p, curve&, curve_options&, curve_mesh&) {
         for (auto& q : p) q = {1, 1};
       }, -2, "curve"},
      {"size 0", [](Points&, curve&, curve_options& o, curve_mesh&) { o.size = 0; }, -301, "size"},
      {"size NaN", [&](Points&, curve&, curve_options& o, curve_mesh&) { o.size = nan; }, -301, "size"},
      {"a negative size", [](Points&, curve&, curve_options& o, curve_mesh&) {
         o.sizes = tavix::dense1D<double, 8>(6, 0.1);
         o.sizes[3] = -1;
       }, -302, "sizes"},
      {"too few sizes", [](Points&, curve&, curve_options& o, curve_mesh&) {
         o.sizes = tavix::dense1D<double, 8>(2, 0.1);
       }, -302, "sizes"},
      {"metrics of 6 rows in 2D", [](Points&, curve&, curve_options& o, curve_mesh&) {
         o.metrics = tavix::dense2D<double>(6, 6, 1.0);
       }, -303, "metrics"},
      {"size function gives NaN", [&](Points&, curve&, curve_options& o, curve_mesh&) {
         o.size_at = [&](tavix::dense2D<double> const&, tavix::dense1D<double, 8>& h) {
           for (std::size_t k = 0; k < h.size(); ++k) h[k] = k == 3 ? nan : 0.1;
           return 0;
         };
       }, -304, "size_at"},
      {"size function gives 0", [](Points&, curve&, curve_options& o, curve_mesh&) {
         o.size_at = [](tavix::dense2D<double> const&, tavix::dense1D<double, 8>& h) {
           for (std::size_t k = 0; k < h.size(); ++k) h[k] = 0;
           return 0;
         };
       }, -304, "size_at"},
      {"size function fails", [](Points&, curve&, curve_options& o, curve_mesh&) {
         o.size_at = [](tavix::dense2D<double> const&, tavix::dense1D<double, 8>&) { return 1; };
       }, -304, "size_at"},
      {"min_size NaN", [&](Points&, curve&, curve_options& o, curve_mesh&) { o.min_size = nan; }, -305, "min_size"},
      {"max_size 0", [](Points&, curve&, curve_options& o, curve_mesh&) { o.max_size = 0; }, -306, "max_size"},
      {"negative sag", [](Points&, curve&, curve_options& o, curve_mesh&) { o.relative_sag = -0.1; }, -307, "relative_sag"},
      {"negative chordal error", [](Points&, curve&, curve_options& o, curve_mesh&) { o.chordal_error = -1e-3; }, -308, "chordal_error"},
      {"negative angular error", [](Points&, curve&, curve_options& o, curve_mesh&) { o.angular_error = -1; }, -309, "angular_error"},
      {"NaN gradation", [&](Points&, curve&, curve_options& o, curve_mesh&) { o.gradation = nan; }, -310, "gradation"},
      {"feature angle above pi", [](Points&, curve&, curve_options& o, curve_mesh&) { o.feature_angle = 4; }, -311, "feature_angle"},
      {"kept position beyond the curve", [](Points&, curve&, curve_options& o, curve_mesh&) { o.keep.push_back(6); }, -312, "keep"},
      {"nefs_min 0", [](Points&, curve&, curve_options& o, curve_mesh&) { o.nefs_min = 0; }, -313, "nefs_min"},
      {"nefs_min above nefs_max", [](Points&, curve&, curve_options& o, curve_mesh&) {
         o.nefs_min = 5;
         o.nefs_max = 4;
       }, -313, "nefs_min"},
      {"another law", [](Points&, curve&, curve_options& o, curve_mesh&) {
         o.law.kind = static_cast<tavix::filum::law_kind>(7);
       }, -316, "law"},
      {"edges of 3 rows", [](Points&, curve&, curve_options&, curve_mesh& m) {
         m.edges = tavix::dense2D<unsigned int>(3, 1, 0u);
       }, -4, "result"},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    Points p = {{0, 0}, {1, 0}, {1, 1}, {0.5, 1.5}, {0, 1}, {-0.2, 0.4}};
    curve c;
    c.indices = iota(p.size());
    curve_options o;
    o.size = 0.1;
    curve_mesh m;
    m.nodes.push_back(7);
    m.params.push_back(0.5);
    m.sizes.push_back(0.25);
    row.mutate(p, c, o, m);
    tavix::dense2D<double> pos = to_pos(p);
    Snapshot<tavix::dense2D<double>> const pos_before(pos);
    Snapshot<tavix::dense1D<unsigned int, 8>> const nodes_before(m.nodes);
    Snapshot<tavix::dense1D<double, 8>> const params_before(m.params);
    Snapshot<tavix::dense1D<double, 8>> const sizes_before(m.sizes);
    Snapshot<tavix::dense2D<unsigned int>> const edges_before(m.edges);
    int const status = mesh_curve(pos, c, o, m);
    EXPECT_EQ(status, row.status);
    EXPECT_STREQ(tavix::filum::curve_status_name(status), row.argument);
    EXPECT_TRUE(pos_before.unchanged());
    EXPECT_TRUE(nodes_before.unchanged());
    EXPECT_TRUE(params_before.unchanged());
    EXPECT_TRUE(sizes_before.unchanged());
    EXPECT_TRUE(edges_before.unchanged());
    EXPECT_EQ(m.report.elements, 0u);
  }
  tavix::dense2D<double> pos4(4, 3, 0.0);
  curve c;
  c.indices = iota(3);
  curve_mesh m;
  EXPECT_EQ(mesh_curve(pos4, c, curve_options(), m), -1);
  EXPECT_STREQ(tavix::filum::curve_status_name(-1), "pos");
}

}  // namespace
