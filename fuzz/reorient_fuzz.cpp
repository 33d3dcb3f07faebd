// flip and mesh_reorient on hostile edge sets and adjacencies.
#include <filum.h>

#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace filum_fuzz;

namespace {

using Connect = tavix::dense2D<unsigned int>;

// Every entry is replaced by in.index(limit), so matrix_of supplies only the shape. The same
// helper makes node ids for edges and edge ids for adjacencies.
Connect edges_of(Input& in, std::size_t rows, std::size_t cols, unsigned limit) {
  Connect c = in.matrix_of<unsigned int>(rows, cols);
  for (std::size_t j = 0; j < cols; ++j)
    for (std::size_t i = 0; i < rows; ++i) c(i, j) = in.index(limit);
  return c;
}

void flip(Input& in) {
  // A byte below 32, one byte value in eight, draws the row count, so shapes other than two rows
  // are tried as well.
  Connect e = edges_of(in, in.byte() < 32 ? in.small(4) : 2, in.small(10), 20);
  Snapshot const before(e);
  // The copy is flat, column after column. It has to be taken before the call, because flip works
  // in place.
  auto const old = values(e);
  int const status = tavix::filum::flip(e);
  FUZZ_REQUIRE(documented(status, {0, -1}), "status %d", status);
  // A refusal must leave the matrix as it was, and a success without columns has no edge to
  // compare.
  if (status != 0 || e.cols() == 0) {
    FUZZ_REQUIRE(before.unchanged(), "changed, status %d", status);
    return;
  }
  // With two rows, edge j sits at old[2 * j] and old[2 * j + 1], so edge 3 must now hold old[7]
  // and then old[6].
  for (std::size_t j = 0; j < e.cols(); ++j)
    FUZZ_REQUIRE(e(0, j) == old[2 * j + 1] && e(1, j) == old[2 * j], "edge %zu", j);
}

void reorient(Input& in) {
  unsigned const n = in.small(12);
  std::size_t const rows = in.byte() < 16 ? in.small(3) : 2;
  Connect edges = edges_of(in, rows, n, 10);
  // Adjacency entries: mostly other edges (index() over n), which may name an
  // edge that does not share the node, sometimes "none" values.
  std::size_t const ncols = in.byte() < 16 ? in.small(13) : n;
  Connect neighbors = edges_of(in, in.byte() < 16 ? in.small(3) : 2, ncols, n);
  unsigned const start = in.index(n);
  // Half of the byte values give 0. The others take a second byte and shift it into -128 to 127,
  // so a second byte of 100 gives -28 and negative values are tried too.
  int const all = in.byte() < 128 ? 0 : in.byte() - 128;
  Snapshot const e_before(edges), n_before(neighbors);
  auto const e_old = values(edges), n_old = values(neighbors);
  int const status = tavix::filum::mesh_reorient(edges, neighbors, start, all);
  FUZZ_REQUIRE(status >= -3, "status %d", status);
  bool const shapes_ok = neighbors.rows() == edges.rows() && neighbors.cols() == edges.cols();
  // Status -2 on matching shapes does not return here: edges may have been reversed by then, and
  // the checks below hold for that partial result too.
  if (status == -1 || status == -3 || n == 0 || (status == -2 && !shapes_ok)) {
    FUZZ_REQUIRE(e_before.unchanged() && n_before.unchanged(), "changed, status %d", status);
    return;
  }
  // The checks below read rows 0 and 1 of both matrices at the same positions, so they depend on
  // this condition.
  FUZZ_REQUIRE(rows >= 2 && shapes_ok, "status %d on rejected shapes", status);
  // Every edge is kept or reversed, its adjacency entries with it; the
  // reference edge is never reversed. Rows past the second are not touched.
  int reversed = 0;
  // Finds an entry in a flat copy: with 3 rows, row 1 of edge 2 is v[7]. One row count serves both
  // copies because the shapes were found equal.
  auto old = [rows](std::vector<unsigned> const& v, std::size_t i, std::size_t j) {
    return v[j * rows + i];
  };
  for (std::size_t j = 0; j < n; ++j) {
    for (std::size_t i = 2; i < rows; ++i)
      FUZZ_REQUIRE(edges(i, j) == old(e_old, i, j) && neighbors(i, j) == old(n_old, i, j),
                   "row %zu of edge %zu changed", i, j);
    bool const same = edges(0, j) == old(e_old, 0, j) && edges(1, j) == old(e_old, 1, j);
    bool const swapped = edges(0, j) == old(e_old, 1, j) && edges(1, j) == old(e_old, 0, j);
    FUZZ_REQUIRE(same || swapped, "edge %zu rewritten", j);
    bool const n_same =
        neighbors(0, j) == old(n_old, 0, j) && neighbors(1, j) == old(n_old, 1, j);
    bool const n_swapped =
        neighbors(0, j) == old(n_old, 1, j) && neighbors(1, j) == old(n_old, 0, j);
    // Both flags hold only when the two ends are equal, as in (4, 4). Such an edge is left out of
    // the reversed count.
    if (same && swapped) {
      // A loop edge: reversing it shows only in its adjacency.
      FUZZ_REQUIRE(n_same || n_swapped, "adjacency of loop edge %zu rewritten", j);
      continue;
    }
    if (swapped) ++reversed;
    FUZZ_REQUIRE(swapped ? n_swapped : n_same, "adjacency of edge %zu not kept in step", j);
  }
  // Reads column start, so it relies on a start outside the edges having ended in the early return
  // above.
  FUZZ_REQUIRE(edges(0, start) == old(e_old, 0, start), "reference edge reversed");
  // Reversed loop edges are not counted here, so the count may be lower than the status: three
  // ordinary edges and one loop give 3 against a reported 4. A status of -2 carries no count.
  if (status >= 0) FUZZ_REQUIRE(reversed <= status, "%d reversed, %d reported", reversed, status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  Input in(data, size);
  // One byte value in four goes to flip. Moving this bound changes what stored inputs exercise.
  if (in.byte() < 64)
    flip(in);
  else
    reorient(in);
  return 0;
}
