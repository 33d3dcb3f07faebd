// indices_to_connectE2, indices_to_connectE3, E3_to_2E2 and convert_E2 on
// hostile index vectors, connectivities and counts of inserted nodes.
#include <filum.h>

#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace filum_fuzz;

namespace {

using Ids = tavix::dense1D<unsigned int, 8>;
using Connect = tavix::dense2D<unsigned int>;

// The generator first fills a matrix of the asked shape, then every entry is overwritten with an
// index drawn by in.index for this node count, so the shape and the node indices come from
// separate draws.
Connect connectivity(Input& in, std::size_t rows, std::size_t cols, unsigned nodes) {
  Connect c = in.matrix_of<unsigned int>(rows, cols);
  for (std::size_t j = 0; j < cols; ++j)
    for (std::size_t i = 0; i < rows; ++i) c(i, j) = in.index(nodes);
  return c;
}

/// The columns appended to `out` (which had `old_cols` columns holding
/// `kept`) are `expected`, flat.
void check_appended(Connect const& out, std::vector<unsigned> const& kept,
                    std::size_t old_cols, std::size_t rows,
                    std::vector<unsigned> const& expected) {
  // The shape is settled before the entries are read: once rows and columns match, each index pair
  // formed in the last loop lies inside out.
  FUZZ_REQUIRE(out.rows() == rows, "%zu rows", out.rows());
  FUZZ_REQUIRE(out.cols() == old_cols + expected.size() / rows, "%zu columns", out.cols());
  FUZZ_REQUIRE(columns_kept(out, kept, rows), "existing columns changed");
  // expected is flat, column after column: with 3 rows, expected[4] is compared with row 1 of the
  // second appended column.
  for (std::size_t k = 0; k < expected.size(); ++k)
    FUZZ_REQUIRE(out(k % rows, old_cols + k / rows) == expected[k], "entry %zu", k);
}

// Rebuilds the edges of an index line with a plain loop and compares them with what the library
// appended, for two-node or three-node elements.
void to_edges(Input& in, bool three_nodes) {
  Ids const indices = in.indices(in.small(12), 1000);
  std::size_t const rows = three_nodes ? 3 : 2;
  Connect out;
  in.prefill(out, rows);
  Snapshot const before(out);
  // Old values are recorded only if out already has the row count of the new edges; with another
  // shape kept stays empty. Both kept and old_cols must be read before the call, which may grow
  // out.
  auto const kept = out.rows() == rows ? values(out) : std::vector<unsigned>();
  std::size_t const old_cols = out.cols();
  int const status = three_nodes ? tavix::filum::indices_to_connectE3(indices, out)
                                 : tavix::filum::indices_to_connectE2(indices, out);
  FUZZ_REQUIRE(documented(status, {0, -1, -2, -199}), "status %d", status);
  std::size_t const n = indices.size();
  // An empty line has no edges, so even a success must leave out as it was. A single index goes on
  // to the check below with no expected columns, and there the row count is still required.
  if (status != 0 || n == 0) {
    FUZZ_REQUIRE(before.unchanged(), "output changed, status %d", status);
    return;
  }
  std::vector<unsigned> expected;
  if (three_nodes) {
    // Elements overlap in one end node and store the middle node last: indices 0 to 4 give (0, 2,
    // 1) and (2, 4, 3). With four indices the bound is 2, so one element is expected and the last
    // index is not used.
    for (std::size_t e = 0; e + 1 < (n + 1) / 2; ++e)
      expected.insert(expected.end(), {indices[2 * e], indices[2 * e + 2], indices[2 * e + 1]});
  } else {
    for (std::size_t k = 0; k + 1 < n; ++k) expected.insert(expected.end(), {indices[k], indices[k + 1]});
  }
  check_appended(out, kept, old_cols, rows, expected);
}

// Checks that each three-node edge becomes two consecutive two-node edges, in the order of the
// input columns.
void split_e3(Input& in) {
  // A first byte below 32 draws the row count from in.small(4), so that shapes other than three
  // rows also reach the call.
  Connect const e3 = connectivity(in, in.byte() < 32 ? in.small(4) : 3, in.small(8), 1000);
  Connect out;
  in.prefill(out, 2);
  Snapshot const before(out);
  auto const kept = out.rows() == 2 ? values(out) : std::vector<unsigned>();
  std::size_t const old_cols = out.cols();
  int const status = tavix::filum::E3_to_2E2(e3, out);
  FUZZ_REQUIRE(documented(status, {0, -1, -2, -199}), "status %d", status);
  if (status != 0 || e3.cols() == 0) {
    FUZZ_REQUIRE(before.unchanged(), "output changed, status %d", status);
    return;
  }
  std::vector<unsigned> expected;
  // Row 2 holds the middle node, so a column (4, 6, 5) has to give (4, 5) and then (5, 6).
  for (std::size_t j = 0; j < e3.cols(); ++j)
    expected.insert(expected.end(), {e3(0, j), e3(2, j), e3(2, j), e3(1, j)});
  check_appended(out, kept, old_cols, 2, expected);
}

// Unlike the two checks above, this conversion changes both of its matrices in place, so pos and
// edges are each recorded before the call and compared after it.
void insert_nodes(Input& in) {
  std::size_t const dim = in.dim();
  unsigned const nodes = in.small(8);
  tavix::dense2D<double> pos = in.coords(dim, nodes);
  Connect edges = connectivity(in, in.byte() < 32 ? in.small(4) : 2, in.small(8), nodes);
  unsigned const extra = in.count(6);
  // The product is the number of nodes to be added. It is formed in double, so a large extra
  // cannot wrap around and slip past the limit.
  if (too_much_work(double(extra) * double(edges.cols()))) return;
  Snapshot const pos_before(pos), edges_before(edges);
  auto const pos_values = values(pos);
  auto const edge_values = values(edges);
  std::size_t const p = pos.cols(), m = edges.cols(), rows = edges.rows();
  int const status = tavix::filum::convert_E2(pos, edges, extra);
  FUZZ_REQUIRE(documented(status, {0, -1, -2, -199}), "status %d", status);
  if (status == -199) {
    // The conversion may have grown its outputs before the failure; shapes
    // and values are restored.
    FUZZ_REQUIRE(pos.rows() == dim && pos.cols() == p && same_bits(values(pos), pos_values),
                 "pos %zu x %zu not restored: %zu x %zu, %u extra on %zu edges", dim, p,
                 pos.rows(), pos.cols(), extra, m);
    FUZZ_REQUIRE(edges.rows() == rows && edges.cols() == m && same_bits(values(edges), edge_values),
                 "edges not restored");
    return;
  }
  // With no edges or no nodes to insert, success means that nothing was touched.
  if (status != 0 || m == 0 || extra == 0) {
    FUZZ_REQUIRE(pos_before.unchanged() && edges_before.unchanged(),
                 "outputs changed, status %d", status);
    return;
  }
  // The sum is made in size_t because extra + 2 could wrap in unsigned for the largest counts.
  FUZZ_REQUIRE(edges.rows() == std::size_t(extra) + 2 && edges.cols() == m, "edges %zu x %zu",
               edges.rows(), edges.cols());
  FUZZ_REQUIRE(pos.cols() == p + m * extra, "pos has %zu columns", pos.cols());
  for (std::size_t j = 0; j < m; ++j) {
    // edge_values has the layout from before the call, so its stride is the old row count, not the
    // new extra + 2.
    FUZZ_REQUIRE(edges(0, j) == edge_values[j * rows] && edges(1, j) == edge_values[j * rows + 1],
                 "end nodes of edge %zu changed", j);
    // New nodes are numbered edge by edge from the old end of pos: with p = 4 and extra = 2, edge
    // 0 gets nodes 4 and 5, edge 1 gets 6 and 7.
    for (unsigned k = 0; k < extra; ++k)
      FUZZ_REQUIRE(edges(2 + k, j) == p + j * extra + k, "inserted node %u of edge %zu", k, j);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  Input in(data, size);
  // The first byte selects the check and the remaining input feeds it; a byte of 6, for example,
  // leads to split_e3.
  switch (in.byte() % 4) {
    case 0: to_edges(in, false); break;
    case 1: to_edges(in, true); break;
    case 2: split_e3(in); break;
    default: insert_nodes(in); break;
  }
  return 0;
}
