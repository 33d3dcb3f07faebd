// Node positions along an extrusion without a power, sine or cosine per
// node: the nodes are taken in blocks, each block re-anchored on the exact
// formula and its nodes reached from the anchor through a table built once
// per call. Nothing accumulates from node to node: each node is its block's
// anchor combined with one table entry, a few roundings from the exact
// formula wherever it lies on a line of any length.
#pragma once

#include <tavix/dense.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <type_traits>

#include "extrude/detail/rotation_matrix.h"
#include "kernel/distribution.h"

namespace tavix::filum::detail {

/// Nodes per block. The tables cost a block's worth of library calls once
/// per call; the anchors one call per block, so a 64th of the per-node cost
/// of the exact formula.
constexpr unsigned kStepBlock = 64;

/// Lines shorter than this are placed by the exact formula node by node:
/// the tables would cost as much as they save.
constexpr unsigned kStepMinNodes = 2 * kStepBlock;

/// Fraction of the path's length at which node i of n lies (inv_n = 1 / n):
/// uniform steps, graded by the law from h0 to h1 when both sizes are given.
template <class Law>
double path_fraction(unsigned i, double inv_n, double h0, double h1, Law const& law) {
  double const t = static_cast<double>(i) * inv_n;
  return (h0 > 0 && h1 > 0) ? law.fraction(t, h0, h1) : t;
}

/// The offset S - C of a start from its centre, or (S - C) / 2 with f = 2
/// when the difference overflows (a start and a centre near opposite largest
/// doubles), so that turning it stays finite. The turned point is then
/// f (C / f + R d): the centre is halved too, so that a point that a double
/// holds is reached even where the turned offset alone is beyond the largest
/// double. Halving and doubling are exact, and with f = 1 the point is
/// C + R d exactly.
template <int dim>
vector_fixed<double, dim> half_if_overflowing(vector_fixed<double, dim> const& S,
                                              vector_fixed<double, dim> const& C, double& f) {
  vector_fixed<double, dim> d;
  bool overflow = false;
  for (int i = 0; i < dim; ++i) {
    d[i] = S[i] - C[i];
    overflow = overflow || std::isinf(d[i]);
  }
  f = overflow ? 2 : 1;
  if (overflow)
    for (int i = 0; i < dim; ++i) d[i] = 0.5 * S[i] - 0.5 * C[i];
  return d;
}

/// The centre C divided by f (half_if_overflowing's scale).
template <int dim>
vector_fixed<double, dim> scaled_centre(vector_fixed<double, dim> const& C, double f) {
  vector_fixed<double, dim> Cf;
  for (int i = 0; i < dim; ++i) Cf[i] = C[i] / f;
  return Cf;
}

/// f (Cf + the offset d turned by the angle of cosine c and sine s), Cf the
/// centre divided by f.
inline vector_fixed<double, 2> turned_2d(vector_fixed<double, 2> const& Cf, double const* d,
                                         double c, double s, double f) {
  return vector_fixed<double, 2>(f * (Cf[0] + (d[0] * c - d[1] * s)),
                                 f * (Cf[1] + (d[0] * s + d[1] * c)));
}

/// f (Cf + the offset d turned by theta): the point of a 2D arc.
inline vector_fixed<double, 2> turned_2d(vector_fixed<double, 2> const& Cf, double const* d,
                                         double theta, double f = 1) {
  return turned_2d(Cf, d, std::cos(theta), std::sin(theta), f);
}

/// f (Cf + R d), R a 3 x 3 matrix row by row: the point of a 3D arc.
inline vector_fixed<double, 3> turned_3d(vector_fixed<double, 3> const& Cf, matrix3 const& R,
                                         double const* d, double f = 1) {
  vector_fixed<double, 3> P;
  for (int i = 0; i < 3; ++i)
    P[i] = f * (Cf[i] + (R[3 * i] * d[0] + R[3 * i + 1] * d[1] + R[3 * i + 2] * d[2]));
  return P;
}

/// Whether an offset d of dim coordinates is short enough for the tables:
/// its turned copies, and an anchor's rotation of them, stay below the
/// largest double (a rotation keeps the length, and each coordinate's partial
/// sums stay within it). Longer offsets, and NaN ones, are turned node by
/// node, where a coordinate beyond the doubles comes out infinite, never NaN.
template <int dim>
bool fits_tables(double const* d) {
  double m = 0;
  for (int i = 0; i < dim; ++i) m = std::fmax(m, std::fabs(d[i]));
  if (!(m <= DBL_MAX)) return false;
  if (m == 0) return true;
  double s = 0;
  for (int i = 0; i < dim; ++i) s += (d[i] / m) * (d[i] / m);
  return m * std::sqrt(s) <= 0.75 * DBL_MAX;
}

/// The rotation by the fraction t of the rotation vector W.
inline matrix3 partial_rotation(vector_fixed<double, 3> const& W, double t) {
  return rotation_matrix(vector_fixed<double, 3>(t * W[0], t * W[1], t * W[2]));
}

/// path_fraction of the nodes i = 1 .. n of one line, cheaper under the
/// linear size law (any other law is asked node by node). For a ratio r = h1 / h0 away from 1 the
/// geometric fraction is (r^x - 1) / (r - 1) with x = i / n; with i = b K + j (block b, entry j),
/// r^x - 1 = (r^(bK/n) - 1) r^(j/n) + (r^(j/n) - 1), a sum of two terms of
/// one sign, each from expm1 or exp of a small multiple of log(r) / n, so
/// neither the power nor the subtraction of 1 loses accuracy. The last node
/// keeps the exact formula, so the line still ends where it did.
template <class Law>
class path_fractions {
 public:
  path_fractions(unsigned n, double h0, double h1, Law const& law)
      : law_(law), n_(n), inv_n_(1.0 / n), h0_(h0), h1_(h1) {
    bool const graded = h0 > 0 && h1 > 0;
    double const r = graded ? h1 / h0 : 1.0;
    // Near r = 1 the law takes its series, cheap already. A ratio beyond
    // the doubles (sizes at opposite ends of their range) has no logarithm to
    // step by: the law's own scaled formula places those nodes.
    tabled_ = std::is_same_v<Law, linear_size_law> && graded && n >= kStepMinNodes &&
              !(0.999 <= r && r <= 1.001) && std::isnormal(r);
    if (!tabled_) return;
    log_step_ = std::log(r) / n;
    inv_r_minus_1_ = 1 / (r - 1);
    for (unsigned j = 0; j < kStepBlock; ++j) {
      power_[j] = std::exp(j * log_step_);
      power_minus_1_[j] = std::expm1(j * log_step_);
    }
  }

  /// The fraction of node i, 1 <= i <= n.
  double operator()(unsigned i) {
    if (!tabled_ || i == n_) return path_fraction(i, inv_n_, h0_, h1_, law_);
    unsigned const block = i / kStepBlock, j = i % kStepBlock;
    if (block != block_) {
      block_ = block;
      anchor_ = std::expm1(static_cast<double>(block) * kStepBlock * log_step_);
    }
    double S = (anchor_ * power_[j] + power_minus_1_[j]) * inv_r_minus_1_;
    if (S < 0) S = 0;
    if (S > 1) S = 1;
    return S;
  }

 private:
  Law law_;
  unsigned n_;
  double inv_n_, h0_, h1_;
  bool tabled_ = false;
  double log_step_ = 0, inv_r_minus_1_ = 0;
  double power_[kStepBlock] = {}, power_minus_1_[kStepBlock] = {};
  unsigned block_ = ~0u;
  double anchor_ = 0;
};

/// The nodes of an arc at equal angular steps: node i of n turns the start S
/// about the centre (2D) or the axis (3D) by the fraction i / n of the whole
/// turn. The table holds the start's offset d from the centre turned by j
/// steps, j < K; a block's anchor is the rotation by its first node's angle,
/// applied to a table entry. Rotations about one axis commute, so anchor
/// times entry is the rotation of node i. An offset that overflows is held
/// halved, with the centre, and each node doubled at the end
/// (half_if_overflowing).
template <int dim>
class uniform_turns;

template <>
class uniform_turns<2> {
 public:
  uniform_turns(vector_fixed<double, 2> const& S, vector_fixed<double, 2> const& C, double angle,
                unsigned n)
      : C_(C), angle_(angle), inv_n_(n > 0 ? 1.0 / n : 0.0) {
    vector_fixed<double, 2> const d = half_if_overflowing<2>(S, C, f_);
    C_ = scaled_centre<2>(C, f_);
    d_[0] = d[0];
    d_[1] = d[1];
    tabled_ = n >= kStepMinNodes && fits_tables<2>(d_);
    if (!tabled_) return;
    vector_fixed<double, 2> const origin(0.0, 0.0);
    for (unsigned j = 0; j < kStepBlock; ++j) {
      vector_fixed<double, 2> const e =
          turned_2d(origin, d_, static_cast<double>(j) * inv_n_ * angle_);
      turned_[j][0] = e[0];
      turned_[j][1] = e[1];
    }
  }

  vector_fixed<double, 2> operator()(unsigned i) {
    if (!tabled_) return turned_2d(C_, d_, static_cast<double>(i) * inv_n_ * angle_, f_);
    unsigned const block = i / kStepBlock, j = i % kStepBlock;
    if (block != block_) {
      block_ = block;
      double const theta = static_cast<double>(block * kStepBlock) * inv_n_ * angle_;
      cos_ = std::cos(theta);
      sin_ = std::sin(theta);
    }
    return turned_2d(C_, turned_[j], cos_, sin_, f_);
  }

 private:
  vector_fixed<double, 2> C_;  // the centre divided by f_
  double angle_, inv_n_;
  double f_ = 1;
  double d_[2];
  bool tabled_;
  double turned_[kStepBlock][2] = {};
  unsigned block_ = ~0u;
  double cos_ = 1, sin_ = 0;
};

template <>
class uniform_turns<3> {
 public:
  uniform_turns(vector_fixed<double, 3> const& S, vector_fixed<double, 3> const& C,
                vector_fixed<double, 3> const& W, unsigned n)
      : C_(C), W_(W), inv_n_(n > 0 ? 1.0 / n : 0.0) {
    vector_fixed<double, 3> const d = half_if_overflowing<3>(S, C, f_);
    C_ = scaled_centre<3>(C, f_);
    for (int k = 0; k < 3; ++k) d_[k] = d[k];
    tabled_ = n >= kStepMinNodes && fits_tables<3>(d_);
    if (!tabled_) return;
    vector_fixed<double, 3> const origin(0.0, 0.0, 0.0);
    for (unsigned j = 0; j < kStepBlock; ++j) {
      vector_fixed<double, 3> const e =
          turned_3d(origin, partial_rotation(W_, static_cast<double>(j) * inv_n_), d_);
      for (int r = 0; r < 3; ++r) turned_[j][r] = e[r];
    }
  }

  vector_fixed<double, 3> operator()(unsigned i) {
    if (!tabled_)
      return turned_3d(C_, partial_rotation(W_, static_cast<double>(i) * inv_n_), d_, f_);
    unsigned const block = i / kStepBlock;
    if (block != block_) {
      block_ = block;
      R_ = partial_rotation(W_, static_cast<double>(block * kStepBlock) * inv_n_);
    }
    return turned_3d(C_, R_, turned_[i % kStepBlock], f_);
  }

 private:
  vector_fixed<double, 3> C_, W_;  // C_ the axis point divided by f_
  double inv_n_;
  double f_ = 1;
  double d_[3];
  bool tabled_;
  double turned_[kStepBlock][3] = {};
  unsigned block_ = ~0u;
  matrix3 R_;
};

}  // namespace tavix::filum::detail
