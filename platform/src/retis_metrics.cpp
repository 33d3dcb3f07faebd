// Mesh-tools services on metrics: bounding one metric between sizes, the
// intersection of two metrics and the gradation of size and metric fields
// along edges. They rest on the library's metric kernels, so that there is
// one eigen-decomposition and one simultaneous reduction in the code base.
#include <tavix/retis.h>

#include <cmath>
#include <cstddef>

#include "kernel/geometry.h"
#include "kernel/metric_algebra.h"
#include "kernel/metric_pair.h"

namespace tavix::retis {
namespace {

namespace kernels = tavix::filum::detail;

using kernels::packed_size;

template <int dim>
bool is_zero(double const* M) {
  for (int k = 0; k < packed_size<dim>; ++k)
    if (M[k] != 0) return false;
  return true;
}

template <int dim>
void copy_metric(double const* from, double* to) {
  for (int k = 0; k < packed_size<dim>; ++k) to[k] = from[k];
}

// The intersection of the two metrics of a reduced pair: along each common
// direction the larger eigenvalue (the smaller size).
template <int dim>
void intersect_reduced(kernels::metric_pair<dim> const& pair, double* C) {
  double lambda[dim];
  for (int k = 0; k < dim; ++k)
    lambda[k] = pair.lambda0[k] >= pair.lambda1[k] ? pair.lambda0[k] : pair.lambda1[k];
  kernels::metric_impl::rebuild_metric<dim>(lambda, pair.W, C);
}

template <int dim>
bool minimum(double const* A, double const* B, double* C) {
  if (is_zero<dim>(B)) {
    copy_metric<dim>(A, C);
    return true;
  }
  if (is_zero<dim>(A)) {
    copy_metric<dim>(B, C);
    return true;
  }
  // The reduction factors its first metric: try the other one first when A
  // cannot be factored (a semi-definite A, say).
  kernels::metric_pair<dim> pair;
  double R[packed_size<dim>];
  if (kernels::reduce_metric_pair<dim>(pair, A, B) ||
      kernels::reduce_metric_pair<dim>(pair, B, A)) {
    intersect_reduced<dim>(pair, R);
    copy_metric<dim>(R, C);
    return true;
  }
  copy_metric<dim>(A, C);
  return false;
}

template <int dim>
int bound(double* M, double hmin, double hmax) {
  double U, L;
  kernels::metric_impl::eigenvalue_bounds(hmin, hmax, U, L);
  using kernels::metric_impl::bounded;
  return kernels::metric_impl::bound_metric_eigenvalues<dim>(M, U, L) ==
                 bounded::undecomposable
             ? -1
             : 0;
}

// ---------------------------------------------------------------------------
// Gradation

// Relative growth of an eigenvalue below which a relaxation counts as no
// change, so that rounding in the rebuilt metric cannot keep the sweeps going.
constexpr double kRelativeChange = 1e-12;

double squared_distance(dense2D<double> const& pos, unsigned a, unsigned b, std::size_t rows) {
  double s = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    double const d = pos(r, b) - pos(r, a);
    s += d * d;
  }
  return s;
}

// Limits the size at node j by the size at node i grown along the edge.
struct size_field {
  dense1D<double, 8>& h;
  dense2D<double> const& pos;
  double gradation;

  std::size_t nodes() const { return h.size(); }
  bool relax(unsigned i, unsigned j) {
    double const d = std::sqrt(squared_distance(pos, i, j, pos.rows()));
    double const limit = h[i] + gradation * d;
    if (!(limit < h[j])) return false;
    h[j] = limit;
    return true;
  }
};

// Intersects the metric at node j with the metric at node i grown along the
// edge: its sizes multiplied by 1 + gradation * (length of the edge measured
// in the metric at i).
template <int dim>
struct metric_field {
  dense2D<double>& m;
  dense2D<double> const& pos;
  double gradation;

  std::size_t nodes() const { return m.cols(); }
  bool relax(unsigned i, unsigned j) {
    double const* Mi = m.col(i);
    double* Mj = m.col(j);
    if (is_zero<dim>(Mi)) return false;
    double e[dim];
    for (int r = 0; r < dim; ++r) e[r] = pos(r, j) - pos(r, i);
    double const q = kernels::metric_form<dim>(e, Mi);
    double const growth = 1 + gradation * std::sqrt(q > 0 ? q : 0);
    double G[packed_size<dim>];
    for (int k = 0; k < packed_size<dim>; ++k) G[k] = Mi[k] / (growth * growth);
    if (is_zero<dim>(Mj)) {
      copy_metric<dim>(G, Mj);
      return true;
    }
    kernels::metric_pair<dim> pair;
    if (!kernels::reduce_metric_pair<dim>(pair, Mj, G)) return false;
    bool tighter = false;
    for (int k = 0; k < dim; ++k)
      if (pair.lambda1[k] > pair.lambda0[k] * (1 + kRelativeChange)) tighter = true;
    if (!tighter) return false;
    double C[packed_size<dim>];
    intersect_reduced<dim>(pair, C);
    copy_metric<dim>(C, Mj);
    return true;
  }
};

// Relaxes every edge both ways, forward then backward, until nothing changes
// or the pass budget is spent. On a chain whose edges are listed in order one
// pass reaches the fixed point; on other edge sets each pass carries the
// limits at least one edge further, so one pass per node (plus one to see
// that nothing moves) bounds the work when no budget is given.
template <class Field>
void grade(Field& field, dense2D<unsigned int> const& connect,
           dense1D<unsigned int, 8> const& frozen, int max_passes) {
  std::size_t const m = connect.cols();
  std::size_t const budget =
      max_passes > 0 ? static_cast<std::size_t>(max_passes) : field.nodes() + 1;
  auto relax = [&](unsigned i, unsigned j) {
    if (!frozen.empty() && frozen[j] != 0) return false;
    return field.relax(i, j);
  };
  for (std::size_t pass = 0; pass < budget; ++pass) {
    bool changed = false;
    for (std::size_t e = 0; e < m; ++e) {
      changed |= relax(connect(0, e), connect(1, e));
      changed |= relax(connect(1, e), connect(0, e));
    }
    for (std::size_t e = m; e-- > 0;) {
      changed |= relax(connect(0, e), connect(1, e));
      changed |= relax(connect(1, e), connect(0, e));
    }
    if (!changed) break;
  }
}

// The checks shared by both fields, in argument order; `nodes` is the
// field's node count and `dim` the coordinates it needs (0: any).
int check_gradation_arguments(dense2D<double> const& pos, dense2D<unsigned int> const& connect,
                              element_type kind, dense1D<unsigned int, 8> const& fixed,
                              bool keep_fixed, double gradation, std::size_t nodes,
                              std::size_t dim) {
  if (dim != 0 && connect.cols() != 0 && pos.rows() < dim) return -1;
  if (connect.cols() != 0) {
    if (connect.rows() < 2) return -2;
    std::size_t const limit = nodes < pos.cols() ? nodes : pos.cols();
    for (std::size_t e = 0; e < connect.cols(); ++e)
      if (connect(0, e) >= limit || connect(1, e) >= limit) return -2;
  }
  if (kind != EDGE2) return -3;
  if (keep_fixed)
    for (std::size_t k = 0; k < fixed.size(); ++k)
      if (fixed[k] >= nodes) return -4;
  if (!(gradation >= 0)) return -7;
  return 0;
}

// Marks the frozen nodes; empty when none is frozen. False when storage fails.
bool mark_frozen(dense1D<unsigned int, 8> const& fixed, bool keep_fixed, std::size_t nodes,
                 dense1D<unsigned int, 8>& frozen) {
  if (!keep_fixed || fixed.empty()) return true;
  if (!frozen.resize(nodes, 0u)) return false;
  for (std::size_t k = 0; k < fixed.size(); ++k) frozen[fixed[k]] = 1;
  return true;
}

}  // namespace

int bound_metric(symmetric_fixed<double, 2>& M, double hmin, double hmax) {
  return bound<2>(M.data(), hmin, hmax);
}
int bound_metric(symmetric_fixed<double, 3>& M, double hmin, double hmax) {
  return bound<3>(M.data(), hmin, hmax);
}

bool minimum_metric(symmetric_fixed<double, 2> const& A, symmetric_fixed<double, 2> const& B,
                    symmetric_fixed<double, 2>& C) {
  return minimum<2>(A.data(), B.data(), C.data());
}
bool minimum_metric(symmetric_fixed<double, 3> const& A, symmetric_fixed<double, 3> const& B,
                    symmetric_fixed<double, 3>& C) {
  return minimum<3>(A.data(), B.data(), C.data());
}

int bound_metric_gradations(dense2D<double> const& pos, dense2D<unsigned int> const& connect,
                            element_type kind, dense1D<unsigned int, 8> const& fixed,
                            bool keep_fixed, int max_passes, double gradation,
                            dense1D<double, 8>& sizes) {
  int const status = check_gradation_arguments(pos, connect, kind, fixed, keep_fixed,
                                               gradation, sizes.size(), 0);
  if (status != 0) return status;
  dense1D<unsigned int, 8> frozen;
  if (!mark_frozen(fixed, keep_fixed, sizes.size(), frozen)) return -199;
  size_field field{sizes, pos, gradation};
  grade(field, connect, frozen, max_passes);
  return 0;
}

int bound_metric_gradations(dense2D<double> const& pos, dense2D<unsigned int> const& connect,
                            element_type kind, dense1D<unsigned int, 8> const& fixed,
                            bool keep_fixed, int max_passes, double gradation,
                            dense2D<double>& metrics) {
  std::size_t const rows = metrics.rows();
  std::size_t const nodes = metrics.cols();
  std::size_t const rows_2d = kernels::packed_rows(2), rows_3d = kernels::packed_rows(3);
  bool const shaped = rows == rows_2d || rows == rows_3d || nodes == 0;
  std::size_t const dim = rows == rows_3d ? 3 : rows == rows_2d ? 2 : 0;
  int const status =
      check_gradation_arguments(pos, connect, kind, fixed, keep_fixed, gradation, nodes, dim);
  if (status != 0) return status;
  if (!shaped) return -8;
  dense1D<unsigned int, 8> frozen;
  if (!mark_frozen(fixed, keep_fixed, nodes, frozen)) return -199;
  if (rows == rows_2d) {
    metric_field<2> field{metrics, pos, gradation};
    grade(field, connect, frozen, max_passes);
  } else if (rows == rows_3d) {
    metric_field<3> field{metrics, pos, gradation};
    grade(field, connect, frozen, max_passes);
  }
  return 0;
}

}  // namespace tavix::retis
