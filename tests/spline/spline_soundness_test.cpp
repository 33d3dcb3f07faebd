// mesh_spline on generated hard curves, measured against the spline itself
// (spline_point segment by segment, densely sampled and searched): the new
// nodes lie on it, every new edge stays within the chordal error of the piece
// of spline between its end nodes, gradation bounds neighbouring edges, and a
// closed chain keeps a ring.
#include <filum.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "common/curve_distance.h"
#include "common/hard_curves.h"
#include "common/snapshot.h"

using namespace filum_test;
using tavix::filum::mesh_spline;
using tavix::filum::spline_point;

namespace {

using Ids = tavix::dense1D<unsigned, 8>;
using Vec = tavix::dense1D<double, 8>;
using Mat = tavix::dense2D<double>;
constexpr unsigned kNoMax = std::numeric_limits<unsigned>::max();

/// The chain through a curve's points with free ends, or closed on itself.
Ids spline_chain(HardCurve const& c) {
  std::size_t const m = c.distinct();
  std::vector<unsigned> v;
  if (c.closed) {
    v.push_back(static_cast<unsigned>(m - 1));
    for (std::size_t k = 0; k < m; ++k) v.push_back(static_cast<unsigned>(k));
    v.push_back(0);
    v.push_back(1);
  } else {
    v.push_back(0);
    for (std::size_t k = 0; k < m; ++k) v.push_back(static_cast<unsigned>(k));
    v.push_back(static_cast<unsigned>(m - 1));
  }
  return ids(v);
}

/// The spline of a chain as a curve of one parameter g in [0, segments]:
/// segment floor(g) at t = g - floor(g), evaluated by spline_point.
class Spline {
 public:
  Spline(Mat const& pos, Ids const& chain) : pos_(pos), chain_(chain) {}
  std::size_t segments() const { return chain_.size() - 3; }
  Point at(double g) const {
    std::size_t k = static_cast<std::size_t>(std::floor(g));
    if (k >= segments()) k = segments() - 1;
    double const t = g - static_cast<double>(k);
    Point p = {0, 0, 0};
    if (pos_.rows() == 2) {
      tavix::vector_fixed<double, 2> q;
      spline_point(pos_, chain_[k], chain_[k + 1], chain_[k + 2], chain_[k + 3], t, q);
      p = {q[0], q[1], 0};
    } else {
      tavix::vector_fixed<double, 3> q;
      spline_point(pos_, chain_[k], chain_[k + 1], chain_[k + 2], chain_[k + 3], t, q);
      p = {q[0], q[1], q[2]};
    }
    return p;
  }

 private:
  Mat const& pos_;
  Ids const& chain_;
};

/// The spline sampled at `per_segment` points per segment, with the
/// parameter of each sample.
struct Sampled {
  std::vector<double> g;
  Polyline p;
};

Sampled sample(Spline const& s, std::size_t per_segment) {
  // Long segments next to short ones (a coast's far shore) get samples in
  // proportion to their chord, so that no sample step is coarse.
  double total = 0;
  for (std::size_t k = 0; k < s.segments(); ++k)
    total += distance(s.at(static_cast<double>(k)), s.at(static_cast<double>(k) + 1));
  double const spacing = total / static_cast<double>(per_segment * s.segments());
  Sampled out;
  for (std::size_t k = 0; k < s.segments(); ++k) {
    double const chord =
        distance(s.at(static_cast<double>(k)), s.at(static_cast<double>(k) + 1));
    std::size_t const m =
        std::max(per_segment, static_cast<std::size_t>(std::ceil(chord / spacing)));
    for (std::size_t j = 0; j < m; ++j) {
      double const g = static_cast<double>(k) + static_cast<double>(j) / static_cast<double>(m);
      out.g.push_back(g);
      out.p.push_back(s.at(g));
    }
  }
  out.g.push_back(static_cast<double>(s.segments()));
  out.p.push_back(s.at(static_cast<double>(s.segments())));
  return out;
}

/// Golden-section search for the least distance from q to the spline over
/// parameters [lo, hi]; returns that parameter.
double refine_nearest(Spline const& s, Point const& q, double lo, double hi) {
  double const r = (std::sqrt(5.0) - 1) / 2;
  for (int it = 0; it < 200 && hi - lo > 1e-15; ++it) {
    double const a = hi - r * (hi - lo), b = lo + r * (hi - lo);
    if (distance(q, s.at(a)) < distance(q, s.at(b))) {
      hi = b;
    } else {
      lo = a;
    }
  }
  return 0.5 * (lo + hi);
}

/// The parameter of the point of the spline nearest to q, searched from
/// sample `from` on: around every sample that could be next to the true one
/// (where the curve passes close to itself, at spikes and inlets, several
/// are) the distance is refined by golden sections. Sets `distance_out`.
double nearest_param(Spline const& s, Sampled const& sm, Point const& q, std::size_t& from,
                     double& distance_out) {
  std::size_t const n = sm.p.size();
  std::vector<double> d(n, std::numeric_limits<double>::infinity());
  double best_d = std::numeric_limits<double>::infinity(), step = 0;
  for (std::size_t i = from; i < n; ++i) {
    d[i] = distance(q, sm.p[i]);
    best_d = std::min(best_d, d[i]);
    if (i + 1 < n) step = std::max(step, distance(sm.p[i], sm.p[i + 1]));
  }
  double best_g = sm.g[from];
  double found = std::numeric_limits<double>::infinity();
  std::size_t best_i = from;
  for (std::size_t i = from; i < n; ++i) {
    if (d[i] > best_d + step) continue;
    double const g = refine_nearest(s, q, sm.g[i > 0 ? i - 1 : 0], sm.g[std::min(i + 1, n - 1)]);
    double const dg = std::min(d[i], distance(q, s.at(g)));
    if (dg < found) {
      found = dg;
      best_g = distance(q, s.at(g)) <= d[i] ? g : sm.g[i];
      best_i = i;
    }
  }
  distance_out = found;
  (void)best_i;
  return best_g;
}

struct Meshed {
  int status;
  Mat pos;
  Ids chain, indices;
  Vec params, sizes;
  double deviation = 0;
};

struct Options {
  double chordal_error = 0;
  double max_gradation = -1;
  double background_size = 0;
};

Meshed mesh(HardCurve const& c, std::vector<double> const& sizes, Options const& o) {
  Meshed r{0, c.pos(), spline_chain(c), {}, {}, {}, 0};
  r.status = mesh_spline(r.pos, r.chain, vec(sizes), false, 1, kNoMax, o.chordal_error, 0.0,
                         o.background_size, o.max_gradation, r.indices, r.params, r.sizes,
                         r.deviation);
  return r;
}

/// Each node's distance to the spline and parameter on it, in line order.
struct OnSpline {
  std::vector<double> g, off;
};

OnSpline locate(Meshed const& r, Sampled const& sm) {
  Spline const s(r.pos, r.chain);
  OnSpline out;
  std::size_t from = 0;
  std::size_t const n = r.indices.size();
  for (std::size_t k = 0; k < n; ++k) {
    // The line's end nodes are the chain's own, at the spline's two ends.
    double d = 0;
    double const g = k == 0       ? 0
                     : k + 1 == n ? static_cast<double>(s.segments())
                                  : nearest_param(s, sm, column(r.pos, r.indices[k]), from, d);
    out.g.push_back(g);
    out.off.push_back(d);
  }
  return out;
}

/// Largest distance of the spline between the end nodes of each edge from
/// that edge, over `per_segment` samples per segment.
double worst_edge_deviation(Meshed const& r, OnSpline const& at, std::size_t per_segment) {
  Spline const s(r.pos, r.chain);
  double worst = 0;
  for (std::size_t k = 0; k + 1 < r.indices.size(); ++k) {
    Point const a = column(r.pos, r.indices[k]), b = column(r.pos, r.indices[k + 1]);
    double const g0 = at.g[k], g1 = std::max(at.g[k], at.g[k + 1]);
    std::size_t const steps = std::max<std::size_t>(
        8, static_cast<std::size_t>((g1 - g0) * static_cast<double>(per_segment)));
    for (std::size_t i = 0; i <= steps; ++i)
      worst = std::max(worst, point_segment_distance(s.at(g0 + (g1 - g0) * i / steps), a, b));
  }
  return worst;
}

/// Length of the spline between each pair of neighbouring nodes, summed
/// over `per_segment` steps per segment.
std::vector<double> arc_lengths(Meshed const& r, OnSpline const& at, std::size_t per_segment) {
  Spline const s(r.pos, r.chain);
  std::vector<double> out;
  for (std::size_t k = 0; k + 1 < at.g.size(); ++k) {
    double const g0 = at.g[k], g1 = std::max(at.g[k], at.g[k + 1]);
    std::size_t const steps = std::max<std::size_t>(
        8, static_cast<std::size_t>((g1 - g0) * static_cast<double>(per_segment)));
    double len = 0;
    Point prev = s.at(g0);
    for (std::size_t i = 1; i <= steps; ++i) {
      Point const p = s.at(g0 + (g1 - g0) * static_cast<double>(i) / static_cast<double>(steps));
      len += distance(prev, p);
      prev = p;
    }
    out.push_back(len);
  }
  return out;
}

std::vector<HardCurve> spline_cases() {
  std::vector<HardCurve> cases;
  for (unsigned seed = 1; seed <= 3; ++seed) {
    cases.push_back(zigzag_coast(seed, 120, false));
    cases.push_back(zigzag_coast(seed, 80, true));
    cases.push_back(noisy_circle(seed, 40));
    cases.push_back(spiral(seed, 120, 3));
    cases.push_back(airfoil(seed, 30));
    cases.push_back(corners(seed, 3));
    cases.push_back(knot(seed, 60));
    cases.push_back(helix(seed, 60));
  }
  return cases;
}

double scale_of(HardCurve const& c) {
  double s = 0;
  for (Point const& p : c.points) s = std::max(s, norm(p));
  return s;
}

}  // namespace

// Every new node is a point of the spline, to rounding, whatever the size
// and the chordal error; the 16-point unit circle is the figure.
TEST(MeshSplineNodes, LieOnTheSpline) {
  std::vector<HardCurve> cases = spline_cases();
  cases.push_back(noisy_circle(0, 16, 0.0));
  for (HardCurve const& c : cases) {
    for (double fraction : {0.05, 0.013}) {
      for (double chordal : {0.0, 0.001}) {
        double const L = c.length();
        SCOPED_TRACE(::testing::Message() << c << " size " << fraction * L << " chordal "
                                          << chordal * L);
        Meshed const r = mesh(c, std::vector<double>(c.distinct() + 3, fraction * L),
                              Options{chordal * L, -1, 0});
        ASSERT_EQ(r.status, 0);
        Sampled const sm = sample(Spline(r.pos, r.chain), 16);
        OnSpline const at = locate(r, sm);
        double const off = *std::max_element(at.off.begin(), at.off.end());
        EXPECT_LT(off, 1e-12 * scale_of(c));
      }
    }
  }
}

// A positive chordal error bounds the distance of every new edge from the
// spline between its end nodes, on spikes and trailing edges too.
TEST(MeshSplineChordal, EveryEdgeWithinTheTolerance) {
  for (HardCurve const& c : spline_cases()) {
    double const L = c.length();
    for (double fraction : {0.01, 0.001}) {
      double const tol = fraction * L;
      SCOPED_TRACE(::testing::Message() << c << " tolerance " << tol);
      Meshed const r = mesh(c, std::vector<double>(c.distinct() + 3, L / 4), Options{tol, -1, 0});
      ASSERT_EQ(r.status, 0);
      Sampled const sm = sample(Spline(r.pos, r.chain), 16);
      EXPECT_LT(worst_edge_deviation(r, locate(r, sm), 64), tol);
    }
  }
}

// With gradation g the sizes change by at most g per unit length along the
// curve, so along it the logarithm of the size changes by at most g per
// element: the lengths of spline between neighbouring nodes are at most
// exp(g delta) apart, delta the size-measured length per element (at most
// sqrt(6) / 2, for the rounding of a two-element line), up to the few per
// cent by which the spline's arcs exceed the sample polyline's. Chords follow on smooth curves; across a
// spike's tip or an inlet's bottom a chord is shorter than its arc.
TEST(MeshSplineGradation, NeighbouringEdgesWithinTheBound) {
  std::vector<std::pair<HardCurve, std::vector<double>>> cases;
  for (unsigned seed = 1; seed <= 3; ++seed) {
    HardCurve a = airfoil(seed, 40);
    std::vector<double> h;  // 0.002 near the leading edge, 0.05 elsewhere
    Ids const chain = spline_chain(a);
    for (std::size_t k = 0; k < chain.size(); ++k)
      h.push_back(a.points[chain[k]][0] < 0.05 ? 0.002 : 0.05);
    cases.emplace_back(a, h);
    for (HardCurve const& c : {zigzag_coast(seed, 80, false), knot(seed, 60), corners(seed, 4)}) {
      std::vector<double> hc;  // sizes jumping by factors of up to 50
      for (std::size_t k = 0; k < c.distinct() + 3; ++k)
        hc.push_back(c.length() * (k % 7 == 3 ? 0.001 : 0.05));
      cases.emplace_back(c, hc);
    }
  }
  for (auto const& [c, h] : cases) {
    for (double g : {0.2, 0.5, 1.0}) {
      SCOPED_TRACE(::testing::Message() << c << " gradation " << g);
      Meshed const r = mesh(c, h, Options{0.002 * c.length(), g, 0});
      ASSERT_EQ(r.status, 0);
      // 3 % for the spline's arcs against the sample polyline's chords.
      double const bound = std::exp(g * std::sqrt(6.0) / 2) * 1.03;
      std::vector<double> const arcs = arc_lengths(r, locate(r, sample(Spline(r.pos, r.chain), 16)), 64);
      double worst = 1;
      for (std::size_t k = 0; k < arcs.size(); ++k) {
        std::size_t const next = k + 1 < arcs.size() ? k + 1 : (c.closed ? 0 : k);
        worst = std::max(worst, std::max(arcs[k] / arcs[next], arcs[next] / arcs[k]));
      }
      EXPECT_LE(worst, bound);
      if (c.name.rfind("zigzag", 0) != 0) {
        EXPECT_LE(max_neighbour_ratio(polyline_of(r.pos, r.indices), c.closed), 1.1 * bound);
      }
    }
  }
}

// A closed chain keeps a ring of at least three elements, none of length 0,
// whatever its sizes ask for.
TEST(MeshSplineClosed, RingNeverCollapses) {
  for (HardCurve const& c : {noisy_circle(1, 16, 0.0), airfoil(2, 20), knot(3, 40)}) {
    for (double size : {c.length() / 2, c.length(), DBL_MAX}) {
      for (double chordal : {0.0, 0.01 * c.length()}) {
        SCOPED_TRACE(::testing::Message() << c << " size " << size << " chordal " << chordal);
        Meshed const r =
            mesh(c, std::vector<double>(c.distinct() + 3, size), Options{chordal, -1, 0});
        ASSERT_EQ(r.status, 0);
        Polyline const line = polyline_of(r.pos, r.indices);
        EXPECT_GE(line.size(), 4u);
        for (double e : edge_lengths(line)) EXPECT_GT(e, 0);
      }
    }
  }
}

// A spline that runs out to a point and straight back folds there: an edge
// across the fold has ends close together while the spline under it is
// long, and sizes cut to a share of that chord filled the fold with nodes
// (from a fuzzed input: 22.5 million nodes, seconds of work). Sizes under
// such an edge scale with the spline's length under it.
TEST(MeshSplineChordal, AnEdgeAcrossAFoldIsMendedByTheCurveUnderIt) {
  Mat pos(3, 2);
  double const point[2][3] = {{-0.0, 4.9406564584124654e-324, 4.9406564584124654e-324},
                              {4.9406564584124654e-324, -83.9453125, -83.328125}};
  for (std::size_t j = 0; j < 2; ++j)
    for (std::size_t i = 0; i < 3; ++i) pos(i, j) = point[j][i];
  Ids const chain = ids({0, 0, 1, 0, 0, 1});
  double const packed[6][6] = {
      {4e-06, 1.4828198672465094e-06, 4e-06, 0, 1.5362768641733931e-06, 4.2936059040778687e-06},
      {7.604776689447573, 0.082735404497999335, 0.0044714291091825812, 0, 0.0019940993171730687,
       0.0044177104370338215},
      {11.230538284919598, 0.02397734420562184, 0.0044177104370338215, 0, 0.00047555353528069995,
       0.0044177104370338215},
      {4.0001405432544049e-05, -1.5468434574439623e-06, 4e-06, 0, -0.0025467548652575362,
       108.43183559633518},
      {0.0044177104370338215, 1.430440265088917e-05, 4.1105600050227646e-06, 0,
       1.0498549438166076e-05, 0.0023796680991644181},
      {0.0044177104370338215, 6.1845297831012783e-05, 4.2755412108508609e-06, 0,
       1.8693525410446894e-06, 4.0361407333133967e-06}};
  Mat metrics(6, 6);
  for (std::size_t j = 0; j < 6; ++j)
    for (std::size_t i = 0; i < 6; ++i) metrics(i, j) = packed[j][i];
  Ids out;
  Vec params;
  Mat out_metrics;
  double deviation = 0;
  double const tol = 0.019756008239871822;
  ASSERT_EQ(mesh_spline(pos, chain, metrics, false, 5, kNoMax, tol, 0, 0, 0.00027466239414053559,
                        out, params, out_metrics, deviation),
            0);
  // The line runs 84 out and 84 back along one straight piece (the spline
  // through two points stays on it, so no edge deviates); its least size
  // is 0.096, some 1800 elements.
  EXPECT_LT(out.size(), 5000u);
  Point const a = {pos(0, 0), pos(1, 0), pos(2, 0)}, b = {pos(0, 1), pos(1, 1), pos(2, 1)};
  for (unsigned id : out) EXPECT_LT(point_segment_distance(column(pos, id), a, b), 1e-9);
  EXPECT_LT(deviation, tol);
}
