// What the straight and the circular extrusions share: the element count of
// a line derived from its length and two end sizes, the one reservation made
// before any node is appended, the loop that appends the nodes of the line,
// and the point-start wrapper that appends the start point first and takes
// it back when the line cannot be built.
//
// The two extrusions differ only in the length of their path and in where
// the point at a fraction t of the path lies; both are passed in as small
// function objects, so the node loop is one template per dimension.
#pragma once

#include <tavix/dense.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "extrude/detail/path_steps.h"
#include "kernel/index_fit.h"
#include "frame/detail/append_node.h"
#include "frame/status.h"
#include "kernel/check.h"
#include "kernel/distribution.h"
#include "kernel/element_count.h"

namespace tavix::filum::detail {

/// Statuses that a sized extrusion returns for a path of no length and for
/// bad start and end sizes; they follow the argument positions of each family.
struct extrusion_size_codes {
  int zero_length;
  int bad_h0;
  int bad_h1;
};

/// A usable target size: positive and finite. NaN fails the test, so a NaN
/// size is rejected like a non-positive one instead of reaching the count.
inline bool is_usable_size(double h) { return h > 0 && h <= DBL_MAX; }


/// Element count of a path of length L graded from h0 to h1: the length
/// measured by the law, rounded to a multiple of 2 when
/// `force_even`, at least 1. A NaN length (a path made of NaN coordinates)
/// is rejected as a path of no length; a count that no unsigned can hold
/// (huge lengths, tiny sizes) is out_of_memory, since no storage could hold
/// its nodes either.
template <class Law>
int derive_element_count(double L, double h0, double h1, bool force_even,
                         extrusion_size_codes codes, Law const& law, unsigned& nefs) {
  unsigned const m = force_even ? 2 : 1;
  if (L == 0 || std::isnan(L)) return codes.zero_length;
  if (!is_usable_size(h0)) return codes.bad_h0;
  if (!is_usable_size(h1)) return codes.bad_h1;
  double const q = law.elements(L, h0, h1);
  if (!(q < static_cast<double>(round_to_multiple_limit(m)))) return status::out_of_memory;
  nefs = rounded_element_count(q, force_even);
  return status::ok;
}

/// The count forms' check of the path: one of no length (or a NaN length)
/// would put every new node on the start point, elements of length 0; it
/// gets the sized forms' status for that.
inline int check_path_length(double L, extrusion_size_codes codes) {
  return L == 0 || std::isnan(L) ? codes.zero_length : status::ok;
}

/// The start node N0 of `pos` (dim rows), copied: appending nodes may move
/// the storage it lives in.
template <int dim>
vector_fixed<double, dim> node_point(dense2D<double> const& pos, unsigned N0) {
  vector_fixed<double, dim> S;
  for (int k = 0; k < dim; ++k) S[k] = pos(k, N0);
  return S;
}

/// The node loop shared by both extrusions. Checks `pos` (-1) and `N0` (-2),
/// derives the count from the sizes when `nefs` is 0 (else checks that the
/// path has a length, `codes.zero_length`), reserves room for every
/// new node and index, then pushes N0 and appends `nefs` nodes, node i at
/// `node_at(i)` for i = 1 .. nefs in turn, where `node_at =
/// make_nodes(S, nefs, fractions)` and `fractions(i)` is the path fraction of
/// node i (path_steps.h). `path_length(S)` gives the length of the path
/// from the start point S; `law` grades the sizes along it.
template <int dim, class PathLength, class MakeNodes, class Law = linear_size_law>
int extrude_line(dense2D<double>& pos, unsigned N0, double h0, double h1,
                 unsigned nefs, bool force_even, extrusion_size_codes codes,
                 dense1D<unsigned int, 8>& indices, PathLength path_length,
                 MakeNodes make_nodes, Law const& law = Law{}) {
  if (pos.rows() != static_cast<std::size_t>(dim)) return status::bad_argument(1);
  if (N0 >= pos.cols()) return status::bad_argument(2);
  vector_fixed<double, dim> const S = node_point<dim>(pos, N0);
  int const st = nefs == 0
                     ? derive_element_count(path_length(S), h0, h1, force_even, codes, law, nefs)
                     : check_path_length(path_length(S), codes);
  if (st != status::ok) return st;
  std::size_t const c = pos.cols();
  if (!fits_unsigned_indices(c, nefs)) return status::out_of_memory;
  if (!pos.reserve(dim, c + nefs)) return status::out_of_memory;
  if (!indices.reserve(indices.size() + 1 + std::size_t(nefs), 1)) return status::out_of_memory;

  // Both containers have room for everything below, so they take their
  // final sizes at once and the loop only writes: no per-node growth checks.
  std::size_t const first = indices.size();
  FILUM_ENSURE(pos.resize(dim, c + nefs));
  FILUM_ENSURE(indices.resize(first + 1 + std::size_t(nefs)));
  unsigned* const ids = indices.data() + first;
  ids[0] = N0;
  auto node_at = make_nodes(S, nefs, path_fractions<Law>(nefs, h0, h1, law));
  for (unsigned i = 1; i <= nefs; ++i) {
    vector_fixed<double, dim> const P = node_at(i);
    double* const column = pos.col(c + i - 1);
    for (int k = 0; k < dim; ++k) column[k] = P[k];
    ids[i] = static_cast<unsigned>(c + i - 1);
  }
  return status::ok;
}

/// Room for `extra` more columns of `dim` rows in `pos`.
template <int dim>
bool reserve_columns(dense2D<double>& pos, std::uint64_t extra) {
  return pos.reserve(dim, pos.cols() + extra);
}

/// The point-start forms: checks that `pos` holds nodes of this dimension
/// (-1), runs `check_path()`, the checks of the path and sizes that the core
/// would make from P0, reserves room for the start point and `reserve_nefs`
/// new nodes when the count is known (-199), appends P0 as node c, the column
/// count on entry (-199 when it cannot be), and runs `core(c)`. A negative
/// status of the core takes the start node back, restoring `pos` to its
/// exact shape on entry. Checking the path first matters for a full `pos`:
/// appending P0 regrows its storage, which no later rejection could undo.
template <int dim, class Core, class CheckPath>
int extrude_from_point(dense2D<double>& pos, vector_fixed<double, dim> const& P0,
                       unsigned reserve_nefs, Core core, CheckPath check_path) {
  if (!pos.empty() && pos.rows() != static_cast<std::size_t>(dim))
    return status::bad_argument(1);
  int const path_status = check_path();
  if (path_status != status::ok) return path_status;
  std::size_t const c = pos.cols();
  if (!fits_unsigned_indices(c, 1)) return status::out_of_memory;
  // Shares the storage, so assigning it back restores rows, columns and
  // leading dimension exactly, and drops any block that the append created.
  dense2D<double> const on_entry(pos);
  if (reserve_nefs > 0 && !reserve_columns<dim>(pos, std::uint64_t(reserve_nefs) + 1)) {
    pos = on_entry;
    return status::out_of_memory;
  }
  if (!append_node<dim>(P0, pos)) {
    pos = on_entry;
    return status::out_of_memory;
  }
  int const st = core(static_cast<unsigned>(c));
  if (st < 0) pos = on_entry;
  return st;
}

}  // namespace tavix::filum::detail
