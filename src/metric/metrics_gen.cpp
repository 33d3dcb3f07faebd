// Anisotropic metrics at nodes, from a direction per node or from the edges
// of a line mesh. Each new metric is intersected with the metric the node
// already holds, so a node keeps in every direction the smallest size that
// any edge, direction or earlier call asked for.
#include <filum.h>

#include <cmath>
#include <cstddef>
#include <limits>

#include "frame/status.h"
#include "kernel/geometry.h"
#include "metric/detail/metric_generation.h"

namespace tavix::filum {

namespace {

constexpr unsigned int kNoNeighbor = 4294967295u;

using detail::packed_size;

/// Adds alpha v v^T to the packed metric M; a zero alpha adds nothing, so
/// that a direction of infinite size cannot bring NaN terms in.
template <int dim>
void add_term(double alpha, double const* v, double* M) {
  if (alpha == 0) return;
  if constexpr (dim == 2) {
    detail::add_outer_product_2d(alpha, v, M);
  } else {
    detail::add_outer_product_3d(alpha, v, M);
  }
}

/// Column n of `metrics` becomes the intersection of M with what it holds.
template <int dim>
void merge(double const* M, dense2D<double>& metrics, std::size_t n) {
  symmetric_fixed<double, dim> fresh, stored, merged;
  double* column = metrics.col(n);
  double largest = 0;
  for (int k = 0; k < packed_size<dim>; ++k) {
    fresh[k] = M[k];
    stored[k] = column[k];
    largest = std::fmax(largest, std::fmax(std::fabs(M[k]), std::fabs(column[k])));
  }
  // The intersection multiplies metrics together: entries far from 1 (edges
  // of 1e150) are brought near 1 by a power of two, which is exact, and
  // taken back after.
  int const shift = largest > 1e100 || (largest < 1e-100 && largest > 0) ? std::ilogb(largest) : 0;
  if (shift != 0)
    for (int k = 0; k < packed_size<dim>; ++k) {
      fresh[k] = std::ldexp(fresh[k], -shift);
      stored[k] = std::ldexp(stored[k], -shift);
    }
  (void)tavix::retis::minimum_metric(fresh, stored, merged);
  for (int k = 0; k < packed_size<dim>; ++k) column[k] = std::ldexp(merged[k], shift);
}

/// `metrics` with the rows of its dimension and a column for every node up
/// to `largest`; new entries are 0 (no size prescribed).
template <int dim>
bool grow_metrics(dense2D<double>& metrics, std::size_t largest) {
  std::size_t const cols = metrics.cols() > largest + 1 ? metrics.cols() : largest + 1;
  return metrics.resize(packed_size<dim>, cols, 0.0);
}

template <int dim>
bool fits(dense2D<double> const& metrics) {
  return metrics.empty() || metrics.rows() == static_cast<std::size_t>(packed_size<dim>);
}

/// The eigenvalue of the size |s| L, a multiple of an edge of length L whose
/// own eigenvalue is lt = 1 / L^2: lt / s^2, or 1 / (s L)^2 where that
/// quotient underflows to 0 / 0 or overflows (an edge of 1e308 with s of
/// 1e-308, whose size is 1).
double relative_eigenvalue(double s, double lt, double L) {
  double const q = lt / (s * s);
  if (q > 0 && q <= std::numeric_limits<double>::max()) return q;
  double const h = s * L;
  return 1 / (h * h);
}

/// Eigenvalue across an edge of eigenvalue lt (length L) along it, from a
/// size read by sign: positive, a size; negative, a multiple of the edge
/// length; 0, the edge length itself.
double across_eigenvalue(double s, double lt, double L) {
  if (s == 0) return lt;
  if (s < 0) return relative_eigenvalue(s, lt, L);
  return 1 / (s * s);
}

/// Eigenvalue along the binormal: as across_eigenvalue, except that the
/// sign of the normal size chooses the relative reading.
double binormal_eigenvalue(double s2, double normal_size, double lt, double L) {
  if (s2 == 0) return lt;
  if (normal_size < 0) return relative_eigenvalue(s2, lt, L);
  return 1 / (s2 * s2);
}

/// One edge of a connectivity: its nodes, its vector and its length.
template <int dim>
struct edge {
  std::size_t column;
  unsigned int start, end;
  double e[3];
  double length;
};

/// Calls visit(edge) for every edge of positive, finite length.
template <int dim, class Visit>
void for_each_edge(dense2D<double> const& pos, dense2D<unsigned int> const& connectE2,
                   Visit visit) {
  for (std::size_t j = 0; j < connectE2.cols(); ++j) {
    edge<dim> ed{j, connectE2(0, j), connectE2(1, j), {0, 0, 0}, 0};
    for (int r = 0; r < dim; ++r) ed.e[r] = pos(r, ed.end) - pos(r, ed.start);
    ed.length = detail::norm_3d(ed.e);
    if (!(ed.length > 0) || !std::isfinite(ed.length)) continue;
    visit(ed);
  }
}

/// The edge vector handed to the orthonormal frame (which normalizes it):
/// as it is, or already divided by its length when that is far from 1, so
/// that the frame squares no huge or tiny entries.
template <int dim>
void unit_or_tame(edge<dim> const& ed, double* t) {
  bool const tame = ed.length >= 1e-100 && ed.length <= 1e100;
  for (int r = 0; r < 3; ++r) t[r] = tame ? ed.e[r] : ed.e[r] / ed.length;
}

/// True when every edge's metric can be represented: 1/L^2 along it and the
/// eigenvalues that the sizes across it give are finite. An edge shorter
/// than about 1e-154, or a size across below that, asks for more than a
/// double holds.
template <int dim>
bool edge_metrics_representable(dense2D<double> const& pos,
                                dense2D<unsigned int> const& connectE2, double normal_size,
                                double binormal_size) {
  bool ok = true;
  for_each_edge<dim>(pos, connectE2, [&](edge<dim> const& ed) {
    double const lt = 1 / (ed.length * ed.length);
    // Only an overflow is refused: NaN sizes keep their documented reading.
    ok = ok && !std::isinf(lt) && !std::isinf(across_eigenvalue(normal_size, lt, ed.length)) &&
         !std::isinf(binormal_eigenvalue(binormal_size, normal_size, lt, ed.length));
  });
  return ok;
}

/// The checks shared by the edge overloads, in their order.
template <int dim>
int check_edge_arguments(dense2D<double> const& pos, dense2D<unsigned int> const& connectE2,
                         dense2D<double> const& metrics) {
  if (pos.rows() < static_cast<std::size_t>(dim)) return status::bad_argument(1);
  if (connectE2.rows() != 2) return status::bad_argument(2);
  if (detail::max_node_id(connectE2) >= pos.cols()) return status::bad_argument(2);
  if (!fits<dim>(metrics)) return status::bad_argument(4);
  return status::ok;
}

/// Metric of size L along the edge and the size across it on the normal
/// (2D) or on every direction normal to it (3D).
template <int dim>
int edge_metrics(dense2D<double> const& pos, dense2D<unsigned int> const& connectE2,
                 double normal_size, dense2D<double>& metrics) {
  if (connectE2.empty()) return status::ok;
  int const s = check_edge_arguments<dim>(pos, connectE2, metrics);
  if (s != status::ok) return s;
  if (!edge_metrics_representable<dim>(pos, connectE2, normal_size, 0))
    return status::bad_argument(3);
  if (!grow_metrics<dim>(metrics, detail::max_node_id(connectE2))) return status::out_of_memory;
  for_each_edge<dim>(pos, connectE2, [&](edge<dim> const& ed) {
    double const lt = 1 / (ed.length * ed.length);
    double const ln = across_eigenvalue(normal_size, lt, ed.length);
    double M[packed_size<dim>] = {};
    if constexpr (dim == 2) {
      double const t[2] = {ed.e[0] / ed.length, ed.e[1] / ed.length};
      double const n[2] = {-t[1], t[0]};
      add_term<2>(lt, t, M);
      add_term<2>(ln, n, M);
    } else {
      double t[3], a[3] = {0, 0, 0}, b[3];
      unit_or_tame(ed, t);
      detail::orthonormal_frame(t, a, b);
      add_term<3>(lt, t, M);
      add_term<3>(ln, a, M);
      add_term<3>(ln, b, M);
    }
    merge<dim>(M, metrics, ed.start);
    merge<dim>(M, metrics, ed.end);
  });
  return status::ok;
}

/// The incoming (at the start node) or outgoing (at the end node) edge
/// vector of the neighbouring edge across `node`, or false when there is
/// none.
bool neighbour_vector(dense2D<double> const& pos, dense2D<unsigned int> const& connectE2,
                      unsigned int k, unsigned int node, bool at_start, double* f) {
  if (k == kNoNeighbor || k >= connectE2.cols()) return false;
  unsigned int const other = node == connectE2(0, k) ? connectE2(1, k) : connectE2(0, k);
  for (int r = 0; r < 3; ++r)
    f[r] = at_start ? pos(r, node) - pos(r, other) : pos(r, other) - pos(r, node);
  return true;
}

/// The metric of one end of an edge that follows the bend of the line there:
/// the normal size within the bending plane, the binormal size across it.
void bent_edge_metric(edge<3> const& ed, double const* f, bool has_neighbour, double lt,
                      double ln, double lb, double* M) {
  bool bends = false;
  double hint[3] = {0, 0, 0};
  if (has_neighbour) {
    double const lf = detail::norm_3d(f);
    double const diff[3] = {ed.e[0] - f[0], ed.e[1] - f[1], ed.e[2] - f[2]};
    double const theta = 2 * detail::norm_3d(diff) / (ed.length + lf);
    bends = !(std::fabs(theta) <= 1e-12 * (ed.length + lf));
    if (bends) {
      // |f| |e|^2 overflows beyond edges of about 1e100: far from 1 the
      // hint is built from the unit vectors (the same direction).
      // (A neighbour of no length gives a hint of 0 either way.)
      bool const tame = ed.length >= 1e-100 && ed.length <= 1e100 &&
                        (lf == 0 || (lf >= 1e-100 && lf <= 1e100));
      double const ue[3] = {ed.e[0] / ed.length, ed.e[1] / ed.length, ed.e[2] / ed.length};
      double const sf = lf > 0 ? 1 / lf : 1;  // a neighbour of no length stays 0
      double const uf[3] = {f[0] * sf, f[1] * sf, f[2] * sf};
      double fe[3];
      detail::cross(tame ? f : uf, tame ? ed.e : ue, fe);
      detail::cross(fe, tame ? ed.e : ue, hint);
    }
  }
  double t[3], b[3];
  unit_or_tame(ed, t);
  detail::orthonormal_frame(t, hint, b);
  for (int k = 0; k < packed_size<3>; ++k) M[k] = 0;
  add_term<3>(lt, t, M);
  add_term<3>(ln, hint, M);
  add_term<3>(bends ? lb : ln, b, M);
}

}  // namespace

int metrics_gen_aniso2d(dense2D<double> const& directions,
                        dense1D<unsigned int, 8> const& indices, double size_along,
                        double size_across, dense2D<double>& metrics) {
  if (indices.empty()) return status::ok;
  if (directions.rows() != 2) return status::bad_argument(1);
  unsigned int largest = 0;
  for (std::size_t i = 0; i < indices.size(); ++i)
    if (indices[i] > largest) largest = indices[i];
  if (largest >= directions.cols()) return status::bad_argument(2);
  if (!(size_along > 0)) return status::bad_argument(3);
  if (!(size_across > 0)) return status::bad_argument(4);
  // The metric along u is |u|^2 / size^2: directions and sizes far from 1
  // are divided first (u / size), and a metric beyond the largest double is
  // refused before anything is written.
  auto tame = [](double x) { return x >= 1e-100 && x <= 1e100; };
  bool const tame_sizes = tame(size_along) && tame(size_across);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    double const u[3] = {directions(0, indices[i]), directions(1, indices[i]), 0};
    double const lu = detail::norm_3d(u);
    if (std::isinf((lu / size_along) * (lu / size_along))) return status::bad_argument(3);
    if (std::isinf((lu / size_across) * (lu / size_across))) return status::bad_argument(4);
  }
  if (!fits<2>(metrics)) return status::bad_argument(5);
  if (!grow_metrics<2>(metrics, largest)) return status::out_of_memory;
  double const l_along = 1 / (size_along * size_along);
  double const l_across = 1 / (size_across * size_across);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    unsigned int const n = indices[i];
    double const u[2] = {directions(0, n), directions(1, n)};
    double const normal[2] = {-u[1], u[0]};
    double M[3] = {0, 0, 0};
    double const lu = std::fmax(std::fabs(u[0]), std::fabs(u[1]));
    if (tame_sizes && (lu == 0 || tame(lu))) {
      add_term<2>(l_along, u, M);
      add_term<2>(l_across, normal, M);
    } else {
      double const ua[2] = {u[0] / size_along, u[1] / size_along};
      double const uc[2] = {normal[0] / size_across, normal[1] / size_across};
      add_term<2>(1, ua, M);
      add_term<2>(1, uc, M);
    }
    merge<2>(M, metrics, n);
  }
  return status::ok;
}

int metrics_gen_aniso2d(dense2D<double> const& pos, dense2D<unsigned int> const& connectE2,
                        double normal_size, dense2D<double>& metrics) {
  return edge_metrics<2>(pos, connectE2, normal_size, metrics);
}

int metrics_gen_aniso3d(dense2D<double> const& pos, dense2D<unsigned int> const& connectE2,
                        double normal_size, dense2D<double>& metrics) {
  return edge_metrics<3>(pos, connectE2, normal_size, metrics);
}

int metrics_gen_aniso3d(dense2D<double> const& pos, dense2D<unsigned int> const& connectE2,
                        double normal_size, double binormal_size, dense2D<double>& metrics) {
  if (connectE2.empty()) return status::ok;
  int const s = check_edge_arguments<3>(pos, connectE2, metrics);
  if (s != status::ok) return s;
  if (!edge_metrics_representable<3>(pos, connectE2, normal_size, binormal_size))
    return status::bad_argument(3);
  // The adjacency comes first so that a failure leaves `metrics` as it was.
  dense2D<unsigned int> neighbors;
  if (tavix::retis::get_neighbors(connectE2, tavix::retis::EDGE2, false, neighbors) != 0)
    return status::out_of_memory;
  if (!grow_metrics<3>(metrics, detail::max_node_id(connectE2))) return status::out_of_memory;
  for_each_edge<3>(pos, connectE2, [&](edge<3> const& ed) {
    double const lt = 1 / (ed.length * ed.length);
    double const ln = across_eigenvalue(normal_size, lt, ed.length);
    double const lb = binormal_eigenvalue(binormal_size, normal_size, lt, ed.length);
    double f[3], M[6];
    // At the start node the edge arriving there, at the end node the edge
    // leaving it.
    bool has = neighbour_vector(pos, connectE2, neighbors(1, ed.column), ed.start, true, f);
    bent_edge_metric(ed, f, has, lt, ln, lb, M);
    merge<3>(M, metrics, ed.start);
    has = neighbour_vector(pos, connectE2, neighbors(0, ed.column), ed.end, false, f);
    bent_edge_metric(ed, f, has, lt, ln, lb, M);
    merge<3>(M, metrics, ed.end);
  });
  return status::ok;
}

}  // namespace tavix::filum
