// Hard curves for the curve front end's property tests, and measures of a
// result that share no code with the library: brute-force distances,
// turning angles, an own evaluation of the C2 spline.
#pragma once

#include <filum_curves.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace filum_test {

using Points = std::vector<std::vector<double>>;  // one point per entry

constexpr double kPi = 3.14159265358979323846;

/// A named curve: its points (dim 2 or 3) and whether it closes.
struct CurveCase {
  std::string name;
  Points points;
  bool closed;
};

inline CurveCase square() {
  return {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true};
}

/// A jagged coast: a rough circle with spikes and narrow inlets (two sides
/// of an inlet a few hundredths apart), seeded.
inline CurveCase coast(unsigned seed, int n = 400) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  Points p;
  for (int k = 0; k < n; ++k) {
    double const a = 2 * kPi * k / n;
    double r = 10 + 0.4 * u(rng);
    if (k % 37 == 5) r += 3;              // a spike
    if (k % 53 == 20) {                   // a narrow inlet, in and out
      p.push_back({(r - 4) * std::cos(a), (r - 4) * std::sin(a)});
      double const b = a + 0.004;
      p.push_back({(r - 4) * std::cos(b), (r - 4) * std::sin(b)});
      continue;
    }
    p.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return {"coast" + std::to_string(seed), p, true};
}

inline CurveCase noisy_circle(unsigned seed, int n = 200) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0, 0.01);
  Points p;
  for (int k = 0; k < n; ++k) {
    double const a = 2 * kPi * k / n;
    p.push_back({std::cos(a) + g(rng), std::sin(a) + g(rng)});
  }
  return {"noisy_circle" + std::to_string(seed), p, true};
}

/// An open spiral sampled irregularly.
inline CurveCase spiral(int n = 150) {
  Points p;
  for (int k = 0; k < n; ++k) {
    double const s = k + 0.3 * std::sin(7.0 * k);
    double const a = 0.15 * s;
    double const r = 0.2 + 0.05 * s;
    p.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return {"spiral", p, false};
}

/// A thick symmetric airfoil-like loop with a sharp trailing edge at (1, 0),
/// points clustered at the leading edge.
inline CurveCase airfoil(int n = 60) {
  Points p;
  auto half = [](double x) {
    return 0.6 * (0.2969 * std::sqrt(x) - 0.126 * x - 0.3516 * x * x + 0.2843 * x * x * x -
                  0.1036 * x * x * x * x);
  };
  for (int k = 0; k < n; ++k) {  // upper side, trailing edge to leading edge
    double const x = 0.5 * (1 + std::cos(kPi * k / n));
    p.push_back({x, half(x)});
  }
  for (int k = 0; k < n; ++k) {  // lower side back to (but not on) the trailing edge
    double const x = 0.5 * (1 - std::cos(kPi * k / n));
    p.push_back({x, -half(x)});
  }
  return {"airfoil", p, true};
}

/// A trefoil knot in 3D, sampled at irregular parameters.
inline CurveCase trefoil(int n = 90) {
  Points p;
  for (int k = 0; k < n; ++k) {
    double const t = 2 * kPi * (k + 0.35 * std::sin(3.0 * k)) / n;
    p.push_back({std::sin(t) + 2 * std::sin(2 * t), std::cos(t) - 2 * std::cos(2 * t),
                 -std::sin(3 * t)});
  }
  return {"trefoil", p, true};
}

/// An open 3D helix with a kink.
inline CurveCase helix(int n = 80) {
  Points p;
  for (int k = 0; k < n; ++k) {
    double const t = 0.2 * k;
    p.push_back({std::cos(t), std::sin(t), 0.1 * t + (k > 40 ? 0.05 * (k - 40) : 0)});
  }
  return {"helix", p, false};
}

/// A random walk of long steps (lengths 2 to 20 in 2D or 3D) with
/// near-duplicate points: after every few points a second one within
/// 1e-3 to 1e-9 of it. The chord-tangent spline through such a pair swings
/// out in a tight loop or turns back in a near cusp, where its curvature
/// reaches 1e6 to 1e12 although it turns only by a bounded angle. Seeded.
inline CurveCase near_duplicates(unsigned seed, int dim, int n = 24) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1), length(2, 20);
  std::uniform_int_distribution<int> gap_exponent(3, 9), every(2, 4);
  Points p;
  std::vector<double> at(static_cast<std::size_t>(dim), 0.0);
  int next_pair = every(rng);
  for (int k = 0; k < n; ++k) {
    p.push_back(at);
    if (k == next_pair && k + 1 < n) {
      double const gap = std::pow(10.0, -gap_exponent(rng));
      std::vector<double> twin = at;
      for (double& x : twin) x += gap * u(rng);
      p.push_back(twin);
      next_pair = k + every(rng);
    }
    std::vector<double> step(static_cast<std::size_t>(dim));
    double norm = 0;
    for (double& x : step) {
      x = u(rng);
      norm += x * x;
    }
    double const h = length(rng) / std::sqrt(norm);
    for (int i = 0; i < dim; ++i)
      at[static_cast<std::size_t>(i)] += h * step[static_cast<std::size_t>(i)];
  }
  return {"near_duplicates" + std::to_string(dim) + "d_" + std::to_string(seed), p, false};
}

inline std::vector<CurveCase> hard_cases() {
  return {square(), coast(1), coast(2), noisy_circle(3), spiral(), airfoil(), trefoil(), helix()};
}

/// The case's points as the columns of a coordinates matrix.
inline tavix::dense2D<double> to_pos(Points const& p) {
  tavix::dense2D<double> pos(p[0].size(), p.size());
  for (std::size_t j = 0; j < p.size(); ++j)
    for (std::size_t i = 0; i < p[j].size(); ++i) pos(i, j) = p[j][i];
  return pos;
}

inline tavix::dense1D<unsigned int, 8> iota(std::size_t n) {
  tavix::dense1D<unsigned int, 8> v(n);
  for (std::size_t k = 0; k < n; ++k) v[k] = static_cast<unsigned int>(k);
  return v;
}

inline std::vector<double> column(tavix::dense2D<double> const& pos, std::size_t j) {
  std::vector<double> p(pos.rows());
  for (std::size_t i = 0; i < pos.rows(); ++i) p[i] = pos(i, j);
  return p;
}

inline double dist(std::vector<double> const& a, std::vector<double> const& b) {
  double s = 0;
  for (std::size_t i = 0; i < a.size(); ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(s);
}

/// Distance from p to the segment [a, b], by its own projection.
inline double to_segment(std::vector<double> const& p, std::vector<double> const& a,
                         std::vector<double> const& b) {
  double ab = 0, ap = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    ab += (b[i] - a[i]) * (b[i] - a[i]);
    ap += (p[i] - a[i]) * (b[i] - a[i]);
  }
  double const t = ab > 0 ? std::fmin(1.0, std::fmax(0.0, ap / ab)) : 0.0;
  std::vector<double> c(p.size());
  for (std::size_t i = 0; i < p.size(); ++i) c[i] = a[i] + t * (b[i] - a[i]);
  return dist(p, c);
}

/// Angle between two directions by the arc cosine of the normalised dot
/// product (a different formula from the library's).
inline double angle(std::vector<double> const& u, std::vector<double> const& v) {
  double uu = 0, vv = 0, uv = 0;
  for (std::size_t i = 0; i < u.size(); ++i) {
    uu += u[i] * u[i];
    vv += v[i] * v[i];
    uv += u[i] * v[i];
  }
  if (uu == 0 || vv == 0) return 0;
  return std::acos(std::fmax(-1.0, std::fmin(1.0, uv / std::sqrt(uu * vv))));
}

inline std::vector<double> minus(std::vector<double> const& a, std::vector<double> const& b) {
  std::vector<double> d(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) d[i] = a[i] - b[i];
  return d;
}

/// The interpolating C2 cubic through points, chord-length parametrised,
/// natural when open, periodic when closed: its second derivatives from
/// the full linear system solved by Gaussian elimination with partial
/// pivoting (no tridiagonal shortcut).
class C2Spline {
 public:
  C2Spline(Points const& pts, bool closed) : p_(pts), closed_(closed) {
    std::size_t const n = p_.size();
    std::size_t const segs = closed ? n : n - 1;
    t_.assign(segs + 1, 0);
    for (std::size_t k = 0; k < segs; ++k) t_[k + 1] = t_[k] + dist(p_[k], p_[(k + 1) % n]);
    std::size_t const dim = p_[0].size();
    std::size_t const u = n;  // unknowns: M at each point
    std::vector<std::vector<double>> A(u, std::vector<double>(u + dim, 0.0));
    auto h = [&](std::size_t s) { return t_[s + 1] - t_[s]; };
    for (std::size_t k = 0; k < n; ++k) {
      if (!closed && (k == 0 || k == n - 1)) {
        A[k][k] = 1;
        continue;
      }
      std::size_t const b = (k + n - 1) % n, a = (k + 1) % n;
      std::size_t const sb = closed ? (k + segs - 1) % segs : k - 1, sa = k;
      A[k][b] += h(sb);
      A[k][k] += 2 * (h(sb) + h(sa));
      A[k][a] += h(sa);
      for (std::size_t i = 0; i < dim; ++i)
        A[k][u + i] = 6 * ((p_[a][i] - p_[k][i]) / h(sa) - (p_[k][i] - p_[b][i]) / h(sb));
    }
    for (std::size_t c = 0; c < u; ++c) {
      std::size_t piv = c;
      for (std::size_t r = c + 1; r < u; ++r)
        if (std::fabs(A[r][c]) > std::fabs(A[piv][c])) piv = r;
      std::swap(A[c], A[piv]);
      for (std::size_t r = 0; r < u; ++r) {
        if (r == c || A[r][c] == 0) continue;
        double const f = A[r][c] / A[c][c];
        for (std::size_t q = c; q < u + dim; ++q) A[r][q] -= f * A[c][q];
      }
    }
    M_.assign(n, std::vector<double>(dim));
    for (std::size_t k = 0; k < n; ++k)
      for (std::size_t i = 0; i < dim; ++i) M_[k][i] = A[k][u + i] / A[k][k];
  }

  double length() const { return t_.back(); }

  std::vector<double> at(double t) const { return eval(t, false); }
  /// The derivative with respect to the parameter, analytic.
  std::vector<double> derivative(double t) const { return eval(t, true); }

 private:
  std::vector<double> eval(double t, bool derivative) const {
    std::size_t const n = p_.size();
    std::size_t k = 0;
    while (k + 2 < t_.size() && t > t_[k + 1]) ++k;
    double const h = t_[k + 1] - t_[k];
    double const s = t - t_[k];
    std::vector<double> const& a = p_[k];
    std::vector<double> const& b = p_[(k + 1) % n];
    std::vector<double> const& Ma = M_[k];
    std::vector<double> const& Mb = M_[(k + 1) % n];
    std::vector<double> r(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      double const slope = (b[i] - a[i]) / h - h * (2 * Ma[i] + Mb[i]) / 6;
      r[i] = derivative ? slope + Ma[i] * s + (Mb[i] - Ma[i]) / (2 * h) * s * s
                        : a[i] + slope * s + Ma[i] / 2 * s * s + (Mb[i] - Ma[i]) / (6 * h) * s * s * s;
    }
    return r;
  }

  Points p_;
  bool closed_;
  std::vector<double> t_;
  std::vector<std::vector<double>> M_;
};

}  // namespace filum_test
