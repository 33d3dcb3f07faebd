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
    double const length = std::sqrt(n[0] * n[0] + n[1] * n[1]);
    if (unit_length && length != 0) {
      n[0] /= length;
      n[1] /= length;
    }
  }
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
  for (std::size_t e = 0; e < connectE2.cols(); ++e) {
    unsigned int const a = connectE2(0, e);
    unsigned int const b = connectE2(1, e);
    double const dx = pos(0, b) - pos(0, a);
    double const dy = pos(1, b) - pos(1, a);
    double const L = std::sqrt(dx * dx + dy * dy);
    if (L == 0) continue;
    double const nx = -dy / L, ny = dx / L;
    double const w = rule == Rule::average ? std::pow(L, weight_exponent) : 1.0;
    add_edge_normal(rule, w, L, nx, ny, a, node_normals, W);
    add_edge_normal(rule, w, L, nx, ny, b, node_normals, W);
  }
  if (rule == Rule::average) finish_average(unit_length, node_normals, W);
  return status::ok;
}

}  // namespace tavix::filum
