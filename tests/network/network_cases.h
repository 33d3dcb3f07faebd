// Generated networks for the network mesher's property tests: a 2D domain
// whose outer boundary is cut into arcs meeting at vertices, with holes; the
// bent edges of a box in 3D meeting at its corners, with a knot; tangles of
// short random walks that cross each other.
#pragma once

#include <filum_curves.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace filum_test {

/// A network: every point a column of `pos`, its curves and one option set
/// per curve.
struct NetworkCase {
  std::string name;
  int dim = 2;
  std::vector<double> xyz;  // dim per point
  std::vector<tavix::filum::curve> curves;
  std::vector<tavix::filum::curve_options> options;

  unsigned add_point(std::vector<double> const& p) {
    xyz.insert(xyz.end(), p.begin(), p.end());
    return static_cast<unsigned>(xyz.size() / dim - 1);
  }
  void add_curve(std::vector<std::vector<double>> const& points, bool closed,
                 tavix::filum::curve_kind kind, tavix::filum::curve_options const& o) {
    tavix::filum::curve c;
    c.kind = kind;
    c.closed = closed;
    for (auto const& p : points) (void)c.indices.push_back(add_point(p));
    curves.push_back(c);
    options.push_back(o);
  }
  tavix::dense2D<double> pos() const {
    tavix::dense2D<double> m(dim, xyz.size() / dim);
    for (std::size_t k = 0; k < xyz.size(); ++k) m(k % dim, k / dim) = xyz[k];
    return m;
  }
};

inline tavix::filum::curve_options sized(double size, double chordal = 0,
                                         double gradation = DBL_MAX) {
  tavix::filum::curve_options o;
  o.size = size;
  o.chordal_error = chordal;
  o.gradation = gradation;
  return o;
}

/// A jagged outer boundary (spikes, a narrow inlet) cut into `arcs` open
/// curves, polylines and splines in turn, each with its own size, whose
/// shared ends are given once exactly and once moved by `jitter`; two holes,
/// a noisy circle and an airfoil with a sharp trailing edge.
inline NetworkCase domain(unsigned seed, int arcs = 5, double jitter = 1e-13) {
  using tavix::filum::curve_kind;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  NetworkCase n;
  n.name = "domain" + std::to_string(seed);
  int const points = 300;
  std::vector<std::vector<double>> ring;
  for (int k = 0; k < points; ++k) {
    double const a = 2 * 3.14159265358979323846 * k / points;
    double r = 10 + 0.3 * u(rng);
    if (k % 41 == 7) r += 2.5;  // a spike
    if (k % 67 == 30) r -= 4;   // the floor of an inlet
    ring.push_back({r * std::cos(a), r * std::sin(a)});
  }
  for (int a = 0; a < arcs; ++a) {
    int const from = a * points / arcs, to = (a + 1) * points / arcs;
    std::vector<std::vector<double>> arc(ring.begin() + from,
                                         ring.begin() + std::min(to + 1, points));
    if (to == points) arc.push_back(ring[0]);
    arc.back()[0] += jitter;  // the next arc starts at the exact point
    curve_kind const kind = a % 2 ? curve_kind::spline_c1 : curve_kind::polyline;
    n.add_curve(arc, false, kind,
                sized(0.3 + 0.25 * a, a % 3 == 1 ? 0.01 : 0, a % 2 ? 0.4 : DBL_MAX));
  }
  std::vector<std::vector<double>> hole;
  std::normal_distribution<double> g(0, 0.02);
  for (int k = 0; k < 80; ++k) {
    double const a = 2 * 3.14159265358979323846 * k / 80;
    hole.push_back({-4 + 1.5 * std::cos(a) + g(rng), 1.5 * std::sin(a) + g(rng)});
  }
  n.add_curve(hole, true, curve_kind::polyline, sized(0.2));
  std::vector<std::vector<double>> foil;
  auto half = [](double x) { return 0.6 * (0.2969 * std::sqrt(x) - 0.126 * x - 0.3516 * x * x); };
  for (int k = 0; k < 30; ++k) {
    double const x = 0.5 * (1 + std::cos(3.14159265358979323846 * k / 30));
    foil.push_back({1.5 + 3.5 * x, 3.5 * half(x)});
  }
  for (int k = 0; k < 30; ++k) {
    double const x = 0.5 * (1 - std::cos(3.14159265358979323846 * k / 30));
    foil.push_back({1.5 + 3.5 * x, -3.5 * half(x)});
  }
  n.add_curve(foil, true, curve_kind::spline_c1, sized(0.15, 0.002));
  return n;
}

/// The twelve edges of a box in 3D, each bent out of its straight line and
/// meshed with its own size, meeting at the eight corners; and a trefoil
/// knot on its own.
inline NetworkCase box_edges() {
  using tavix::filum::curve_kind;
  NetworkCase n;
  n.name = "box";
  n.dim = 3;
  double const side[3] = {4, 3, 2};
  int e = 0;
  for (int axis = 0; axis < 3; ++axis)
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 2; ++b, ++e) {
        std::vector<std::vector<double>> pts;
        int const other1 = (axis + 1) % 3, other2 = (axis + 2) % 3;
        for (int k = 0; k <= 20; ++k) {
          double const t = k / 20.0;
          std::vector<double> p(3);
          p[axis] = t * side[axis];
          p[other1] = a * side[other1] + 0.2 * std::sin(3.14159265358979323846 * t) * (b ? 1 : -1);
          p[other2] = b * side[other2] + 0.1 * std::sin(2 * 3.14159265358979323846 * t);
          pts.push_back(p);
        }
        n.add_curve(pts, false, e % 3 ? curve_kind::spline_c2 : curve_kind::polyline,
                    sized(0.2 + 0.1 * e, e % 4 == 0 ? 0.005 : 0));
      }
  std::vector<std::vector<double>> knot;
  for (int k = 0; k < 90; ++k) {
    double const t = 2 * 3.14159265358979323846 * (k + 0.35 * std::sin(3.0 * k)) / 90;
    knot.push_back({10 + std::sin(t) + 2 * std::sin(2 * t), std::cos(t) - 2 * std::cos(2 * t),
                    -std::sin(3 * t)});
  }
  n.add_curve(knot, true, curve_kind::spline_c1, sized(0.3, 0.01));
  return n;
}

/// `count` short random walks in a square of side 10, which cross each
/// other here and there.
inline NetworkCase tangle(unsigned seed, int count) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 10), step(-0.8, 0.8);
  NetworkCase n;
  n.name = "tangle" + std::to_string(seed);
  for (int c = 0; c < count; ++c) {
    std::vector<std::vector<double>> walk{{u(rng), u(rng)}};
    for (int k = 0; k < 4; ++k)
      walk.push_back({walk.back()[0] + step(rng), walk.back()[1] + step(rng)});
    n.add_curve(walk, false, tavix::filum::curve_kind::polyline, sized(0.3));
  }
  return n;
}

}  // namespace filum_test
