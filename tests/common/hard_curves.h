// Generated hard curves for property tests: the shapes on which a mesher's
// promises break first. Zigzag coastlines with spikes and narrow inlets,
// noisy circles, spirals, airfoils with a sharp trailing edge, polygons with
// corners and 3D knots, open and closed. Every curve is a function of its
// seed, and its name says how to make it again, so a failing case can be
// printed and replayed.
#pragma once

#include <tavix/dense.h>

#include <cmath>
#include <cstddef>
#include <fstream>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/curve_distance.h"

#ifndef FILUM_TEST_DATA
#define FILUM_TEST_DATA "tests/data"
#endif

namespace filum_test {

constexpr double kHardPi = 3.14159265358979323846;

/// A polyline to be meshed. A closed curve repeats its first point last.
struct HardCurve {
  std::string name;  // kind, parameters and seed: enough to make it again
  int dim = 2;       // 2 or 3 (2D points have z = 0)
  bool closed = false;
  Polyline points;

  std::size_t size() const { return points.size(); }
  double length() const {
    double s = 0;
    for (std::size_t k = 0; k + 1 < points.size(); ++k) s += distance(points[k], points[k + 1]);
    return s;
  }
  /// Distinct points: a closed curve's repeated last point is left out.
  std::size_t distinct() const { return closed ? points.size() - 1 : points.size(); }
  /// The distinct points as a dim x n matrix of coordinates.
  tavix::dense2D<double> pos() const {
    tavix::dense2D<double> m(static_cast<std::size_t>(dim), distinct());
    for (std::size_t j = 0; j < distinct(); ++j)
      for (int r = 0; r < dim; ++r) m(static_cast<std::size_t>(r), j) = points[j][r];
    return m;
  }
  /// The chain of columns of `pos()` in order; a closed curve's ends with
  /// its first column again (a closed index list).
  tavix::dense1D<unsigned int, 8> indices() const {
    tavix::dense1D<unsigned int, 8> v(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) v[k] = static_cast<unsigned int>(k);
    if (closed && !points.empty()) v[points.size() - 1] = 0;
    return v;
  }
  /// Every point, one line each, for replaying a failure by hand.
  std::string dump() const {
    std::ostringstream s;
    s.precision(17);
    for (Point const& p : points) {
      s << p[0] << ',' << p[1];
      if (dim == 3) s << ',' << p[2];
      s << '\n';
    }
    return s.str();
  }
};

inline std::ostream& operator<<(std::ostream& os, HardCurve const& c) {
  return os << c.name << " (" << c.size() << " points, length " << c.length() << ')';
}

namespace hard_detail {

inline std::string label(std::string const& kind, unsigned seed, bool closed) {
  return kind + " seed=" + std::to_string(seed) + (closed ? " closed" : " open");
}

inline void close_up(HardCurve& c) {
  if (c.closed && !c.points.empty()) c.points.push_back(c.points.front());
}

/// Points of the closed polygon `corners` with `per_side` points per side.
inline Polyline polygon(Polyline const& corners, std::size_t per_side) {
  Polyline out;
  for (std::size_t k = 0; k < corners.size(); ++k) {
    Point const& a = corners[k];
    Point const& b = corners[(k + 1) % corners.size()];
    for (std::size_t i = 0; i < per_side; ++i) {
      double const t = static_cast<double>(i) / static_cast<double>(per_side);
      out.push_back({a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])});
    }
  }
  return out;
}

}  // namespace hard_detail

/// A zigzag coastline of about `n` points running along x: a random walk in
/// y with steps of random length, spikes (one point far out and back) and
/// narrow inlets (a thin channel in and out, its walls `gap` apart).
inline HardCurve zigzag_coast(unsigned seed, std::size_t n = 300, bool closed = false) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  HardCurve c{hard_detail::label("zigzag_coast", seed, closed), 2, closed, {}};
  double x = 0, y = 0;
  while (c.points.size() < n) {
    double const r = u(rng);
    c.points.push_back({x, y, 0});
    if (r < 0.06) {  // spike
      c.points.push_back({x + 0.05, y + (u(rng) < 0.5 ? -1 : 1) * (3 + 5 * u(rng)), 0});
      x += 0.1;
    } else if (r < 0.10) {  // narrow inlet
      double const depth = 2 + 4 * u(rng), gap = 0.02 + 0.05 * u(rng);
      c.points.push_back({x, y - depth, 0});
      c.points.push_back({x + gap, y - depth, 0});
      x += gap;
      c.points.push_back({x, y, 0});
    }
    x += 0.1 + 0.9 * u(rng);
    y += (u(rng) - 0.5) * 2.5;
  }
  if (closed) {  // come back along a smooth far shore
    double const x_end = x, y_low = -30;
    for (int k = 0; k <= 20; ++k) {
      double const t = k / 20.0;
      c.points.push_back({x_end * (1 - t), y_low + 5 * std::sin(kHardPi * t), 0});
    }
    c.points.push_back({0, 0, 0});
  }
  return c;
}

/// A circle of radius `r` with `n` points whose radii carry relative noise.
inline HardCurve noisy_circle(unsigned seed, std::size_t n = 200, double noise = 0.05,
                              double r = 1.0) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  HardCurve c{hard_detail::label("noisy_circle", seed, true), 2, true, {}};
  for (std::size_t k = 0; k < n; ++k) {
    double const a = 2 * kHardPi * static_cast<double>(k) / static_cast<double>(n);
    double const rr = r * (1 + noise * u(rng));
    c.points.push_back({rr * std::cos(a), rr * std::sin(a), 0});
  }
  hard_detail::close_up(c);
  return c;
}

/// An Archimedean spiral of `turns` turns from its centre outwards, with
/// points evenly spaced in angle (so dense in the middle, sparse outside).
inline HardCurve spiral(unsigned seed, std::size_t n = 400, double turns = 5) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0.8, 1.2);
  double const pitch = u(rng);
  HardCurve c{hard_detail::label("spiral", seed, false), 2, false, {}};
  for (std::size_t k = 0; k < n; ++k) {
    double const a = 2 * kHardPi * turns * static_cast<double>(k) / static_cast<double>(n - 1);
    double const r = 0.05 + pitch * a / (2 * kHardPi);
    c.points.push_back({r * std::cos(a), r * std::sin(a), 0});
  }
  return c;
}

/// A four-digit-series airfoil of unit chord with a sharp trailing edge
/// (thickness 0 there): from the trailing edge over the upper side to the
/// leading edge and back along the lower side, cosine-spaced, closed. The
/// seed picks thickness, camber and its position.
inline HardCurve airfoil(unsigned seed, std::size_t n_side = 80) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  double const t = 0.06 + 0.12 * u(rng), m = 0.06 * u(rng), p = 0.3 + 0.3 * u(rng);
  HardCurve c{hard_detail::label("airfoil", seed, true), 2, true, {}};
  auto side = [&](double x, double sign) -> Point {
    double const yt = 5 * t * (0.2969 * std::sqrt(x) - 0.1260 * x - 0.3516 * x * x +
                               0.2843 * x * x * x - 0.1036 * x * x * x * x);
    double const yc = x < p ? m / (p * p) * (2 * p * x - x * x)
                            : m / ((1 - p) * (1 - p)) * (1 - 2 * p + 2 * p * x - x * x);
    double const dyc = x < p ? 2 * m / (p * p) * (p - x) : 2 * m / ((1 - p) * (1 - p)) * (p - x);
    double const th = std::atan(dyc);
    return {x - sign * yt * std::sin(th), yc + sign * yt * std::cos(th), 0};
  };
  for (std::size_t k = 0; k <= n_side; ++k) {  // upper side, trailing to leading edge
    double const x = 0.5 * (1 + std::cos(kHardPi * static_cast<double>(k) / n_side));
    c.points.push_back(side(x, +1));
  }
  for (std::size_t k = 1; k < n_side; ++k) {  // lower side, leading to trailing edge
    double const x = 0.5 * (1 - std::cos(kHardPi * static_cast<double>(k) / n_side));
    c.points.push_back(side(x, -1));
  }
  hard_detail::close_up(c);
  return c;
}

/// Polygons with corners: a square, an L and a five-pointed star (picked by
/// the seed modulo 3), closed, with points along the sides.
inline HardCurve corners(unsigned seed, std::size_t per_side = 6) {
  Polyline shape;
  std::string kind;
  switch (seed % 3) {
    case 0:
      kind = "square";
      shape = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
      break;
    case 1:
      kind = "l_shape";
      shape = {{0, 0, 0}, {2, 0, 0}, {2, 0.3, 0}, {0.3, 0.3, 0}, {0.3, 2, 0}, {0, 2, 0}};
      break;
    default:
      kind = "star";
      for (int k = 0; k < 10; ++k) {
        double const a = kHardPi / 2 + kHardPi * k / 5.0, r = k % 2 ? 0.38 : 1.0;
        shape.push_back({r * std::cos(a), r * std::sin(a), 0});
      }
  }
  HardCurve c{hard_detail::label(kind, seed, true), 2, true, hard_detail::polygon(shape, per_side)};
  hard_detail::close_up(c);
  return c;
}

/// A (p, q) torus knot in 3D (the trefoil for (2, 3)), closed; the seed
/// picks among a few knots and tilts the torus's radii.
inline HardCurve knot(unsigned seed, std::size_t n = 240) {
  static int const pq[][2] = {{2, 3}, {3, 5}, {2, 5}, {3, 7}};
  int const p = pq[seed % 4][0], q = pq[seed % 4][1];
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  double const big = 2 + u(rng), small = 0.5 + 0.5 * u(rng);
  HardCurve c{hard_detail::label("knot_" + std::to_string(p) + "_" + std::to_string(q), seed, true),
              3, true, {}};
  for (std::size_t k = 0; k < n; ++k) {
    double const a = 2 * kHardPi * static_cast<double>(k) / static_cast<double>(n);
    double const r = big + small * std::cos(q * a);
    c.points.push_back({r * std::cos(p * a), r * std::sin(p * a), small * std::sin(q * a)});
  }
  hard_detail::close_up(c);
  return c;
}

/// A helix of `turns` turns whose radius shrinks along it: an open 3D curve.
inline HardCurve helix(unsigned seed, std::size_t n = 200, double turns = 4) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0.2, 1.0);
  double const rise = u(rng);
  HardCurve c{hard_detail::label("helix", seed, false), 3, false, {}};
  for (std::size_t k = 0; k < n; ++k) {
    double const s = static_cast<double>(k) / static_cast<double>(n - 1);
    double const a = 2 * kHardPi * turns * s, r = 1 - 0.8 * s;
    c.points.push_back({r * std::cos(a), r * std::sin(a), rise * a});
  }
  return c;
}

/// One curve of each kind for `seed`, open and closed: the default suite
/// of a property test. Loop over several seeds for more.
inline std::vector<HardCurve> hard_curves(unsigned seed) {
  return {zigzag_coast(seed, 300, false), zigzag_coast(seed, 200, true), noisy_circle(seed),
          spiral(seed),                   airfoil(seed),                 corners(seed),
          knot(seed),                     helix(seed)};
}

/// The first `n` points (all when n = 0) of a two-column CSV file of
/// tests/data with a header line, such as the coastline extract.
inline HardCurve data_curve(std::string const& file, std::size_t n = 0) {
  HardCurve c{file, 2, false, {}};
  std::ifstream in(std::string(FILUM_TEST_DATA) + "/" + file);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line) && (n == 0 || c.points.size() < n)) {
    std::istringstream s(line);
    Point p = {0, 0, 0};
    char comma = 0;
    if (s >> p[0] >> comma >> p[1]) c.points.push_back(p);
  }
  return c;
}

}  // namespace filum_test
