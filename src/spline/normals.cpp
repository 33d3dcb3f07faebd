// Node normals of a 2D mesh of edges: each edge's unit normal is its
// direction turned a quarter turn counter-clockwise, and a node combines the
// normals of the edges that touch it.
#include <filum.h>

#include <cmath>
#include <cstddef>
#include <limits>

#include "frame/status.h"
#include "frame/detail/node_ids.h"

namespace tavix::filum {

namespace {

/// How a node combines the normals of its edges.
enum class Rule { average, longest, shortest };

Rule rule_of(double weight_exponent) {
  double const most = std::numeric_limits<double>::max();
  if (weight_exponent == most) return Rule::longest;
  if (weight_exponent == -most) return Rule::shortest;
  return Rule::average;
}

/// Folds one edge's normal (nx, ny) of length L into node k. W[k] is the sum
/// of the weights when averaging, else the length of the edge kept so far.
void add_edge_normal(Rule rule, double w, double L, double nx, double ny, std::size_t k,
                     dense2D<double>& node_normals, dense1D<double, 8>& W) {
  switch (rule) {
    case Rule::longest:
      if (!(L > W[k])) return;  // the first longest edge wins ties
      break;
    case Rule::shortest:
      if (!(W[k] == 0 || L < W[k])) return;  // the first shortest edge wins ties
      break;
    case Rule::average:
      W[k] += w;
      node_normals(0, k) += w * nx;
      node_normals(1, k) += w * ny;
      return;
  }
  W[k] = L;
  node_normals(0, k) = nx;
  node_normals(1, k) = ny;
}

/// Turns each node's weighted sum of normals into the weighted average, and
/// into a unit vector when asked; a node with nothing to average keeps (0, 0).
void finish_average(bool unit_length, dense2D<double>& node_normals,
                    dense1D<double, 8> const& W) {
  for (std::size_t k = 0; k < W.size(); ++k) {
    double* n = node_normals.col(k);
    if (W[k] != 0) {
      n[0] /= W[k];
      n[1] /= W[k];
    }
    double length = std::sqrt(n[0] * n[0] + n[1] * n[1]);
    // Sums near the largest double (unit normals without averaging, weights
    // of 1e300) would overflow their square: measure those scaled.
    if (std::isinf(length)) length = std::hypot(n[0], n[1]);
    if (unit_length && length != 0) {
      n[0] /= length;
      n[1] /= length;
    }
  }
}

/// Weights up to this sum without overflow over any node's edges.
constexpr double kLargestSafeWeight = 1e300;

/// An edge's length and unit normal (its direction turned a quarter turn
/// counter-clockwise); length 0 for an edge whose nodes coincide. The
/// length is measured on the differences scaled to their largest entry, so
/// coordinates near the largest double give their true length and normal.
struct edge_normal {
  double length, nx, ny;
  double log_length;  // ln length, finite even where the length overflows
};

edge_normal edge_normal_of(dense2D<double> const& pos, unsigned a, unsigned b) {
  double dx = pos(0, b) - pos(0, a);
  double dy = pos(1, b) - pos(1, a);
  double const m = std::fmax(std::fabs(dx), std::fabs(dy));
  if (!(m < 1e-150) && !(m > 1e150)) {  // NaN coordinates too: NaN normals
    double const L = std::sqrt(dx * dx + dy * dy);
    return {L, -dy / L, dx / L, std::log(L)};
  }
  if (m == 0) return {0, 0, 0, 0};
  // Differences that overflowed are taken as twice those of the halves.
  double f = 1;
  if (!(m <= std::numeric_limits<double>::max())) {
    dx = 0.5 * pos(0, b) - 0.5 * pos(0, a);
    dy = 0.5 * pos(1, b) - 0.5 * pos(1, a);
    f = 2;
  }
  double const s = std::fmax(std::fabs(dx), std::fabs(dy));
  double const ux = dx / s, uy = dy / s;
  double const r = std::sqrt(ux * ux + uy * uy);
  return {f * s * r, -uy / r, ux / r, std::log(f) + std::log(s) + std::log(r)};
}

/// The weighted sums again, each edge's weight L^p divided by that of the
/// heaviest edge of its node, through logarithms: the same averages once
/// divided, with every weight at most 1. False when storage fails.
bool relative_sums(dense2D<double> const& pos, dense2D<unsigned int> const& connectE2,
                   double p, dense2D<double>& node_normals, dense1D<double, 8>& W) {
  std::size_t const N = W.size();
  // Each node's heaviest edge, by its ln L: the longest for p > 0, the
  // shortest for p < 0 (p = 0 weighs every edge 1 and never comes here).
  // A weight is then exp(p (ln L - ln L_heaviest)), in (0, 1].
  double const none = p > 0 ? -std::numeric_limits<double>::infinity()
                            : std::numeric_limits<double>::infinity();
  dense1D<double, 8> heaviest;
  if (!heaviest.resize(N, none)) return false;
  for (std::size_t e = 0; e < connectE2.cols(); ++e) {
    edge_normal const en = edge_normal_of(pos, connectE2(0, e), connectE2(1, e));
    if (en.length == 0) continue;
    for (int end = 0; end < 2; ++end) {
      unsigned const k = connectE2(end, e);
      if (p > 0 ? en.log_length > heaviest[k] : en.log_length < heaviest[k])
        heaviest[k] = en.log_length;
    }
  }
  for (std::size_t k = 0; k < N; ++k) W[k] = node_normals(0, k) = node_normals(1, k) = 0;
  for (std::size_t e = 0; e < connectE2.cols(); ++e) {
    edge_normal const en = edge_normal_of(pos, connectE2(0, e), connectE2(1, e));
    if (en.length == 0) continue;
    for (int end = 0; end < 2; ++end) {
      unsigned const k = connectE2(end, e);
      double const w = std::exp(p * (en.log_length - heaviest[k]));
      W[k] += w;
      node_normals(0, k) += w * en.nx;
      node_normals(1, k) += w * en.ny;
    }
  }
  return true;
}

}  // namespace

int normals(dense2D<double> const& pos, dense2D<unsigned int> const& connectE2,
            double weight_exponent, bool unit_length, dense2D<double>& node_normals) {
  node_normals.clear();
  if (pos.empty() || connectE2.empty()) return status::ok;
  if (pos.rows() != 2) return status::bad_argument(1);
  if (connectE2.rows() < 2) return status::bad_argument(2);
  // Edge nodes index `pos` and the output: validate them before either is read.
  if (!detail::end_nodes_below(connectE2, pos.cols())) return status::bad_argument(2);

  std::size_t const N = pos.cols();
  dense1D<double, 8> W;
  if (!W.resize(N, 0.0)) return status::out_of_memory;
  if (!node_normals.resize(2, N, 0.0)) return status::out_of_memory;

  Rule const rule = rule_of(weight_exponent);
  // Weights L^p that overflow or underflow (lengths or exponents far from 1)
  // are taken relative to the heaviest edge of each node instead: the
  // average is the same, and every weight is then at most 1.
  bool relative = false;
  for (std::size_t e = 0; e < connectE2.cols(); ++e) {
    edge_normal const en = edge_normal_of(pos, connectE2(0, e), connectE2(1, e));
    if (en.length == 0) continue;
    double const w = rule == Rule::average ? std::pow(en.length, weight_exponent) : 1.0;
    if (w < std::numeric_limits<double>::min() || w > kLargestSafeWeight) relative = true;
    add_edge_normal(rule, w, en.length, en.nx, en.ny, connectE2(0, e), node_normals, W);
    add_edge_normal(rule, w, en.length, en.nx, en.ny, connectE2(1, e), node_normals, W);
  }
  if (relative && rule == Rule::average &&
      !relative_sums(pos, connectE2, weight_exponent, node_normals, W)) {
    node_normals.clear();
    return status::out_of_memory;
  }
  if (rule == Rule::average) finish_average(unit_length, node_normals, W);
  return status::ok;
}

}  // namespace tavix::filum
