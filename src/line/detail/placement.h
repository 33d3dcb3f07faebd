// The node placement core: given a chain of existing nodes with a size or a
// metric at each, decide how many elements the chain receives and place the
// interior nodes of that discretisation at equal steps of its size-measured
// length. The line-meshing driver and the spline meshers both rest on it.
//
// The core reads `pos` (dim rows), the chain `indices` (n >= 2 column
// indices, not checked), `params` (one per chain position, or empty), and the
// size or metric of each chain position (`sizes`[k], or column k of
// `metrics` with 3 rows in 2D and 6 in 3D). It empties its three outputs
// (storage kept) and fills them in node order: column or entry j-1 belongs to
// the j-th new node from the first chain node. The two chain ends are not
// produced. `new_params` stays empty when `params` is empty.
//
// The element count is the size-measured length rounded at the geometric mean
// of its two neighbouring multiples (of 2 with `force_even`), at least 1,
// raised to `nefs_min`, lowered to `nefs_max`, then made even when asked (so
// an odd `nefs_max` can be exceeded by one).
//
// Result: the total size-measured length of the chain, or 0 after a failure,
// with all three outputs empty. The form with `int& status` tells the
// failures apart (the other discards it):
//   placement_ok               nodes placed (possibly none, for one element);
//   placement_bad_metric_pair  anisotropic only: the interpolation between
//                              the metrics of a segment could not be prepared;
//   placement_no_storage       an output or the working vector could not be
//                              had, or the count cannot be represented: a
//                              length that is not finite (with metrics, also
//                              a segment whose form overflows or is NaN, not
//                              measured as a free segment), or a count above
//                              the largest unsigned value (a `nefs_max` of
//                              that value bounds nothing, so a length whose
//                              rounding exceeds it is refused, not cut).
// A failure never leaves a partial line behind: callers that see a
// non-zero status have no new node to lose.
#pragma once

#include <tavix/dense.h>

#include "frame/status.h"
#include "kernel/distribution.h"

namespace tavix::filum::detail {

constexpr int placement_ok = 0;
constexpr int placement_bad_metric_pair = -1;
constexpr int placement_no_storage = status::out_of_memory;

/// Instantiated for dim 2 and 3, sizes (dense1D<double, 8>) and metrics
/// (dense2D<double>), and the linear size law; `law` measures each segment
/// and places the nodes inside it (kernel/distribution.h).
template <int dim, class Field, class Law = linear_size_law>
double place_line_nodes(dense2D<double> const& pos, dense1D<unsigned int, 8> const& indices,
                        dense1D<double, 8> const& params, Field const& field, bool force_even,
                        unsigned nefs_min, unsigned nefs_max, dense2D<double>& new_pos,
                        Field& new_field, dense1D<double, 8>& new_params, int& status,
                        Law const& law = Law{});

/// The same with the status discarded: a failure still leaves the outputs
/// empty and returns 0.
template <int dim, class Field>
double place_line_nodes(dense2D<double> const& pos, dense1D<unsigned int, 8> const& indices,
                        dense1D<double, 8> const& params, Field const& field, bool force_even,
                        unsigned nefs_min, unsigned nefs_max, dense2D<double>& new_pos,
                        Field& new_field, dense1D<double, 8>& new_params) {
  int status = placement_ok;
  return place_line_nodes<dim>(pos, indices, params, field, force_even, nefs_min, nefs_max,
                               new_pos, new_field, new_params, status);
}

}  // namespace tavix::filum::detail
