// Conversions between index vectors, 3-node edges and 2-node edges, and the
// insertion of evenly spaced inner nodes into 2-node edges.
#include <filum.h>

#include <cstddef>
#include <limits>

#include "frame/detail/node_ids.h"
#include "frame/status.h"
#include "kernel/check.h"

namespace tavix::filum {
namespace {

constexpr std::size_t kMaxNodes = std::numeric_limits<unsigned int>::max();

// An output connectivity takes new columns only if it has no entries yet or
// already has the expected number of rows.
bool accepts_rows(dense2D<unsigned int> const& connect, std::size_t rows) {
  return connect.empty() || connect.rows() == rows;
}

// Fills the new columns p .. of `pos` and rows 2 .. of `connectE2`: the
// inserted nodes of edge j are numbered p + j*extra .. in order from its
// start node towards its end node.
template <int dim>
void insert_inner_nodes(dense2D<double>& pos, std::size_t p, dense2D<unsigned int>& connectE2,
                        std::size_t extra) {
  double const steps = static_cast<double>(extra + 1);
  for (std::size_t j = 0; j < connectE2.cols(); ++j) {
    double const* a = pos.col(connectE2(0, j));
    double const* b = pos.col(connectE2(1, j));
    for (std::size_t k = 0; k < extra; ++k) {
      double const t = static_cast<double>(k + 1) / steps;
      std::size_t const q = p + j * extra + k;
      double* node = pos.col(q);
      for (int i = 0; i < dim; ++i) node[i] = a[i] + t * (b[i] - a[i]);
      connectE2(2 + k, j) = static_cast<unsigned int>(q);
    }
  }
}

}  // namespace

int indices_to_connectE2(dense1D<unsigned int, 8> const& indices,
                         dense2D<unsigned int>& connectE2) {
  std::size_t const n = indices.size();
  if (n == 0) return status::ok;
  if (n == 1) return status::bad_argument(1);
  if (!accepts_rows(connectE2, 2)) return status::bad_argument(2);
  std::size_t const c = connectE2.cols();
  if (!connectE2.resize(2, c + n - 1)) return status::out_of_memory;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    connectE2(0, c + k) = indices[k];
    connectE2(1, c + k) = indices[k + 1];
  }
  return status::ok;
}

int indices_to_connectE3(dense1D<unsigned int, 8> const& indices,
                         dense2D<unsigned int>& connectE3) {
  std::size_t const n = indices.size();
  if (n == 0) return status::ok;
  if (n < 3 || n % 2 == 0) return status::bad_argument(1);
  if (!accepts_rows(connectE3, 3)) return status::bad_argument(2);
  std::size_t const c = connectE3.cols();
  std::size_t const m = (n - 1) / 2;
  if (!connectE3.resize(3, c + m)) return status::out_of_memory;
  for (std::size_t e = 0; e < m; ++e) {
    connectE3(0, c + e) = indices[2 * e];
    connectE3(1, c + e) = indices[2 * e + 2];
    connectE3(2, c + e) = indices[2 * e + 1];
  }
  return status::ok;
}

int E3_to_2E2(dense2D<unsigned int> const& connectE3, dense2D<unsigned int>& connectE2) {
  std::size_t const m = connectE3.cols();
  if (m == 0) return status::ok;
  if (connectE3.rows() != 3) return status::bad_argument(1);
  if (!accepts_rows(connectE2, 2)) return status::bad_argument(2);
  std::size_t const c = connectE2.cols();
  if (!connectE2.resize(2, c + 2 * m)) return status::out_of_memory;
  for (std::size_t j = 0; j < m; ++j) {
    unsigned int const a = connectE3(0, j), b = connectE3(1, j), mid = connectE3(2, j);
    connectE2(0, c + 2 * j) = a;
    connectE2(1, c + 2 * j) = mid;
    connectE2(0, c + 2 * j + 1) = mid;
    connectE2(1, c + 2 * j + 1) = b;
  }
  return status::ok;
}

int convert_E2(dense2D<double>& pos, dense2D<unsigned int>& connectE2, unsigned int extra_nodes) {
  std::size_t const dim = pos.rows();
  if (dim != 2 && dim != 3) return status::bad_argument(1);
  std::size_t const m = connectE2.cols();
  std::size_t const extra = extra_nodes;
  if (m == 0 || extra == 0) return status::ok;
  std::size_t const p = pos.cols();
  if (!detail::edge_ids_below(connectE2, pos.cols())) return status::bad_argument(2);
  // Every new node must be numbered by an unsigned int.
  if (p > kMaxNodes || m > (kMaxNodes - p) / extra) return status::out_of_memory;
  std::size_t const new_cols = p + m * extra;
  // The coordinates grow first: should the connectivity then fail to grow,
  // `pos` is cut back to its p columns, which growing did not touch, and the
  // call leaves both outputs with their shapes and values.
  if (!pos.resize(dim, new_cols)) return status::out_of_memory;
  if (!connectE2.resize(extra + 2, m)) {
    FILUM_ENSURE(pos.resize(dim, p));  // shrinking within the storage cannot fail
    return status::out_of_memory;
  }
  if (dim == 2)
    insert_inner_nodes<2>(pos, p, connectE2, extra);
  else
    insert_inner_nodes<3>(pos, p, connectE2, extra);
  return status::ok;
}

}  // namespace tavix::filum
