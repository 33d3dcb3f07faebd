// Curvature estimates at the nodes of a curve: the discrete curvature of a
// polyline from the turning of its edges, and the curvature of a
// parametrised curve from the derivatives at the ends of each edge, averaged
// over the edges around each node.
#include <filum.h>

#include <cmath>
#include <limits>
#include <cstddef>

#include "frame/status.h"
#include "frame/detail/node_ids.h"

namespace tavix::filum {

namespace {

using Vec3 = vector_fixed<double, 3>;

/// Column j of a 2- or 3-row matrix as a 3-vector (z = 0 in 2D).
template <int dim>
Vec3 column3(dense2D<double> const& m, std::size_t j) {
  Vec3 v;
  double const* c = m.col(j);
  for (int r = 0; r < dim; ++r) v[r] = c[r];
  return v;
}

Vec3 difference(Vec3 const& a, Vec3 const& b) {
  return Vec3(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

double squared_norm(Vec3 const& v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

double largest_entry(Vec3 const& v) {
  double m = std::fabs(v[0]);
  if (std::fabs(v[1]) > m) m = std::fabs(v[1]);
  if (std::fabs(v[2]) > m) m = std::fabs(v[2]);
  return m;
}

Vec3 scaled(Vec3 const& v, double f) { return Vec3(v[0] * f, v[1] * f, v[2] * f); }
Vec3 divided(Vec3 const& v, double f) { return Vec3(v[0] / f, v[1] / f, v[2] / f); }

/// Entries this far from 1 (about 1e-50 .. 1e50) square and cube without
/// overflow or underflow; farther ones are scaled to 1 first.
bool is_tame(double largest) { return largest >= 1e-50 && largest <= 1e50; }

Vec3 cross(Vec3 const& a, Vec3 const& b) {
  return Vec3(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
              a[0] * b[1] - a[1] * b[0]);
}

/// An edge of the polyline: its vector, its length, and its direction (the
/// vector itself when the edge has no length).
struct Edge {
  double length;
  Vec3 direction;
};

template <int dim>
Edge polyline_edge(dense2D<double> const& pos, unsigned int from, unsigned int to) {
  Vec3 const a = column3<dim>(pos, from), b = column3<dim>(pos, to);
  Vec3 const e = difference(b, a);
  double const m = largest_entry(e);
  // Only differences whose squares overflow are scaled: an edge so short
  // that its square underflows keeps measuring 0, a zero-length edge.
  if (!(m > 1e150)) {
    double const l = std::sqrt(squared_norm(e));
    if (l == 0) return {l, e};
    return {l, Vec3(e[0] / l, e[1] / l, e[2] / l)};
  }
  // Scaled to its largest entry before squaring; an edge between nodes near
  // opposite largest doubles is taken as twice the difference of halves,
  // which does not overflow (its length may still be infinite).
  bool const overflowed = !(m <= std::numeric_limits<double>::max());
  Vec3 const d = overflowed ? difference(scaled(b, 0.5), scaled(a, 0.5)) : e;
  double const md = largest_entry(d);
  Vec3 const u = divided(d, md);
  double const r = std::sqrt(squared_norm(u));
  return {(overflowed ? 2 * md : md) * r, divided(u, r)};
}

/// 2 |u_prev - u| / (l_prev + l) at every interior position: the turning of
/// the unit edge directions over the arc between the edge midpoints. Ends
/// copy their neighbour; positions next to a zero-length edge keep 0.
template <int dim>
void polyline_curvatures(dense2D<double> const& pos, dense1D<unsigned int, 8> const& indices,
                         dense1D<double, 8>& node_curvatures) {
  std::size_t const n = indices.size();
  Edge prev = polyline_edge<dim>(pos, indices[0], indices[1]);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    Edge const next = polyline_edge<dim>(pos, indices[i], indices[i + 1]);
    if (prev.length > 0 && next.length > 0) {
      double const turn = std::sqrt(squared_norm(difference(prev.direction, next.direction)));
      node_curvatures[i] = 2 * turn / (prev.length + next.length);
    }
    prev = next;
  }
  node_curvatures[0] = node_curvatures[1];
  node_curvatures[n - 1] = node_curvatures[n - 2];
}

/// Adds each edge's curvature term v to both its nodes and its parameter
/// length to both their weights.
template <int dim, class Real>
void accumulate_edge_curvatures(dense1D<double, 8> const& params,
                                dense2D<unsigned int> const& connectE2,
                                dense2D<double> const& derivatives,
                                dense1D<Real, 8>& node_curvatures, dense1D<Real, 8>& weights) {
  for (std::size_t e = 0; e < connectE2.cols(); ++e) {
    unsigned int const a = connectE2(0, e);
    unsigned int const b = connectE2(1, e);
    Vec3 Da = column3<dim>(derivatives, a);
    Vec3 Db = column3<dim>(derivatives, b);
    // v scales as 1 / |D|: derivatives far from 1 are divided by their
    // largest entry first, so that |S|^3 neither overflows nor underflows.
    double const m = std::fmax(largest_entry(Da), largest_entry(Db));
    double const scale = m == 0 || is_tame(m) ? 1 : m;
    if (scale != 1) {
      Da = divided(Da, scale);
      Db = divided(Db, scale);
    }
    Vec3 const S(Da[0] + Db[0], Da[1] + Db[1], Da[2] + Db[2]);
    double const s2 = squared_norm(S);
    if (s2 == 0) continue;
    // With the mean tangent S/2 and the second derivative Dd/dt, the edge's
    // curvature is |S x Dd| / (dt |S|^3) * 4 = v / dt.
    Real const v = static_cast<Real>(
                       4 * std::sqrt(squared_norm(cross(difference(Db, Da), S)) / (s2 * s2 * s2))) /
                   static_cast<Real>(scale);
    Real const dt = std::fabs(static_cast<Real>(params[b]) - static_cast<Real>(params[a]));
    node_curvatures[a] += v;
    node_curvatures[b] += v;
    weights[a] += dt;
    weights[b] += dt;
  }
}

/// Turns each touched node's sum of v into its weighted average. A node's
/// weight is cleared once used, so a node reached again (from a later edge or
/// as both ends of the same edge) is divided exactly once.
template <class Real>
void divide_by_weights(dense2D<unsigned int> const& connectE2,
                       dense1D<Real, 8>& node_curvatures, dense1D<Real, 8>& weights) {
  for (std::size_t e = 0; e < connectE2.cols(); ++e) {
    for (int end = 0; end < 2; ++end) {
      unsigned int const node = connectE2(end, e);
      if (weights[node] != 0) {
        node_curvatures[node] /= weights[node];
        weights[node] = 0;
      }
    }
  }
}

}  // namespace

int curvatures(dense2D<double> const& pos, dense1D<unsigned int, 8> const& indices,
               dense1D<double, 8>& node_curvatures) {
  node_curvatures.clear();
  std::size_t const n = indices.size();
  if (n == 0) return status::ok;
  std::size_t const dim = pos.rows();
  if (dim != 2 && dim != 3) return status::bad_argument(1);
  if (!detail::ids_below(indices, pos.cols())) return status::bad_argument(2);
  if (!node_curvatures.resize(n, 0.0)) return status::out_of_memory;
  if (n < 3) return status::ok;
  if (dim == 2)
    polyline_curvatures<2>(pos, indices, node_curvatures);
  else
    polyline_curvatures<3>(pos, indices, node_curvatures);
  return status::ok;
}

int parametric_curvatures(dense1D<double, 8> const& params,
                          dense2D<unsigned int> const& connectE2,
                          dense2D<double> const& derivatives,
                          dense1D<double, 8>& node_curvatures) {
  node_curvatures.clear();
  if (connectE2.empty()) return status::ok;
  std::size_t const n = params.size();
  if (!detail::edge_ids_below(connectE2, n))
    return status::bad_argument(2);
  std::size_t const dim = derivatives.rows();
  if ((dim != 2 && dim != 3) || derivatives.cols() != n) return status::bad_argument(3);
  dense1D<double, 8> weights;
  if (!weights.resize(n, 0.0)) return status::out_of_memory;
  if (!node_curvatures.resize(n, 0.0)) return status::out_of_memory;
  if (dim == 2)
    accumulate_edge_curvatures<2>(params, connectE2, derivatives, node_curvatures, weights);
  else
    accumulate_edge_curvatures<3>(params, connectE2, derivatives, node_curvatures, weights);
  // A node whose sum of v and sum of weights both overflow (derivatives of
  // 1e-323 beside parameters 1e308 apart) has a ratio that no double sum can
  // give: those nodes are summed again in the wider exponent range of long
  // double, and their ratio taken there.
  bool wide = false;
  for (std::size_t k = 0; k < n && !wide; ++k)
    wide = std::isinf(node_curvatures[k]) && std::isinf(weights[k]);
  dense1D<long double, 8> wide_curvatures, wide_weights;
  if (wide) {
    if (!wide_curvatures.resize(n, 0.0L) || !wide_weights.resize(n, 0.0L)) {
      node_curvatures.clear();
      return status::out_of_memory;
    }
    if (dim == 2)
      accumulate_edge_curvatures<2>(params, connectE2, derivatives, wide_curvatures,
                                    wide_weights);
    else
      accumulate_edge_curvatures<3>(params, connectE2, derivatives, wide_curvatures,
                                    wide_weights);
    divide_by_weights(connectE2, wide_curvatures, wide_weights);
    for (std::size_t k = 0; k < n; ++k)
      if (!(std::isinf(node_curvatures[k]) && std::isinf(weights[k])))
        wide_curvatures[k] = std::numeric_limits<long double>::quiet_NaN();  // not wide
  }
  divide_by_weights(connectE2, node_curvatures, weights);
  for (std::size_t k = 0; wide && k < n; ++k)
    if (!std::isnan(wide_curvatures[k])) node_curvatures[k] = static_cast<double>(wide_curvatures[k]);
  return status::ok;
}

}  // namespace tavix::filum
