// Re-meshing a polyline of existing nodes: the pass driver, the chordal
// refinement and the worker that chains the two. The exported mesh_line
// functions validate their arguments and call the worker.
//
// Every routine is a template over the dimension (2 or 3) and the kind of
// size field (field::sizes_t or field::metrics_t), explicitly instantiated
// for those four pairs next to its definition.
//
// Shared arguments: `pos` (dim rows; new nodes are appended as columns,
// numbered from its column count at the call, in order along the line),
// `indices` (the input polyline, n >= 2 columns of `pos`; a closed line is
// one whose last index repeats its first, meshed with `nefs_min` >= 3 so that
// the passes, which measure the chain by its chords, cannot collapse a
// coarse loop onto its seam), `params` (n non-decreasing
// values), the field (n sizes, or n metric columns of 3 rows in 2D and 6 in
// 3D), `force_even`, `nefs_min` (>= 1), `nefs_max` (>= nefs_min),
// `chordal_error` (positive: refine to that tolerance; negative: limit the
// sizes by the polyline's curvature; 0: neither), `min_size` (the least size
// the curvature limit imposes). Outputs are emptied and then hold the new
// line: `indices`[0], the new nodes, `indices`[n-1] (plus input nodes at
// which a refinement split the line), with one parameter and one size or
// metric per node.
//
// Statuses: 0, or -199 when working storage or the new columns of `pos`
// cannot be had, when the new nodes would not be numbered by an unsigned
// int, or when the size-measured length of a chain to mesh is not finite (a
// NaN or infinite coordinate, or a length that overflows: it has no element
// count). On -199 `pos` holds the columns it held on entry. The exported
// entry points reject NaN and infinite coordinates before they get here.
#pragma once

#include <tavix/dense.h>

namespace tavix::filum::detail {

/// Passes of the placement core until the element count stops falling; from
/// the second pass on the new nodes are moved back onto the input polyline at
/// their parameters. The input's end nodes are never moved; a new node whose
/// parameter is that of a run of equal input parameters spanning a segment of
/// positive length keeps the position the placement core gave it (moving it
/// by parameter would collapse every such node onto the run's first node).
template <int dim, class Field>
int remesh_line(dense2D<double>& pos, dense1D<unsigned int, 8> const& indices,
                dense1D<double, 8> const& params, Field const& field, bool force_even,
                unsigned nefs_min, unsigned nefs_max, double chordal_error, double min_size,
                dense1D<unsigned int, 8>& out_indices, dense1D<double, 8>& out_params,
                Field& out_field);

/// remesh_line without touching `pos`, in the form of mesh_line_local: the
/// new nodes in `new_nodes`, the line numbered locally, for commit_line.
template <int dim, class Field>
int remesh_line_local(dense2D<double> const& pos, dense1D<unsigned int, 8> const& indices,
                      dense1D<double, 8> const& params, Field const& field, bool force_even,
                      unsigned nefs_min, unsigned nefs_max, double chordal_error,
                      double min_size, dense2D<double>& new_nodes,
                      dense1D<unsigned int, 8>& line, dense1D<double, 8>& line_params,
                      Field& line_field);

/// Splits the input polyline at its worst node, or re-meshes it whole with
/// one element more when the deviation is spread along it, until every
/// interior input node lies strictly within `chordal_error` of the line
/// (distance to the line through the two line nodes that bracket its
/// parameter). On entry `out_*` hold the current line, whose new nodes are
/// the columns of `pos` from `first_new` on; on exit they hold the refined
/// line and those columns are replaced by its new nodes.
///
/// Termination, whatever the coordinates: a node is a split candidate only
/// when its weighted deviation is positive (a NaN deviation never is); a part
/// with no candidate keeps its line; at most `max_whole_line_remeshes`
/// successive whole-part re-meshes are tried on one part before it is split
/// at its worst node instead. Pending parts are kept on an explicit list, so
/// the depth of the call stack does not grow with the input.
template <int dim, class Field>
int refine_line(dense2D<double>& pos, dense1D<unsigned int, 8> const& indices,
                dense1D<double, 8> const& params, Field const& field, bool force_even,
                double chordal_error, double min_size, std::size_t first_new,
                dense1D<unsigned int, 8>& out_indices, dense1D<double, 8>& out_params,
                Field& out_field);

/// The driver, then the refinement when `chordal_error` is positive and the
/// driver's line has fewer than `nefs_max` elements (inside the refinement no
/// greatest count applies).
template <int dim, class Field>
int mesh_line_core(dense2D<double>& pos, dense1D<unsigned int, 8> const& indices,
                   dense1D<double, 8> const& params, Field const& field, bool force_even,
                   unsigned nefs_min, unsigned nefs_max, double chordal_error, double min_size,
                   dense1D<unsigned int, 8>& out_indices, dense1D<double, 8>& out_params,
                   Field& out_field);

/// The worker's line computed without touching `pos`: `new_nodes` receives
/// the line's new nodes in line order, and `line` names its nodes locally
/// (below n an input position, n + j column j of `new_nodes`). commit_line
/// then appends the new columns to `pos` and gives the line its node indices;
/// false, with `pos` and `line` unchanged, when `pos` cannot grow or the new
/// nodes would not be numbered by an unsigned int. The exported entry points
/// use the two halves to reserve their outputs before `pos` changes.
template <int dim, class Field>
int mesh_line_local(dense2D<double> const& pos, dense1D<unsigned int, 8> const& indices,
                    dense1D<double, 8> const& params, Field const& field, bool force_even,
                    unsigned nefs_min, unsigned nefs_max, double chordal_error,
                    double min_size, dense2D<double>& new_nodes, dense1D<unsigned int, 8>& line,
                    dense1D<double, 8>& line_params, Field& line_field);
bool commit_line(dense2D<double>& pos, dense1D<unsigned int, 8> const& indices,
                 dense2D<double> const& new_nodes, dense1D<unsigned int, 8>& line);

/// Successive whole-part re-meshes tried on one part of a refinement. Each
/// is taken only for a mild, evenly spread excess, which one more element
/// cures because the chordal error falls with the square of the element
/// size; when several in a row do not, the deviation is not falling as that
/// model says and splitting is the remedy that always ends.
constexpr unsigned max_whole_line_remeshes = 8;

/// The fewest elements of a closed line: fewer would fold the ring onto a
/// chord (two) or onto its first node (one).
constexpr unsigned least_ring_elements = 3;

}  // namespace tavix::filum::detail
