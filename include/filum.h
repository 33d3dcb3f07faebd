// filum: one-dimensional mesh tools.
//
// Every function is a stateless free function of namespace tavix::filum that
// reads its inputs, appends new nodes as columns of the caller's coordinates
// matrix `pos` (2 or 3 rows, one column per node), fills or appends to the
// caller's outputs and returns an int status:
//   0     success, also when there is nothing to do;
//   -k    the argument at position k of the signature (counted from 1) is
//         rejected, unless a function documents another code;
//   -199  storage could not be had (out of memory).
// On a negative status every output is left exactly as it was, unless the
// function says otherwise. Nothing is logged and no exception is thrown by
// the library's own code.
//
// Containers (tavix::dense1D, tavix::dense2D, tavix::vector_fixed,
// tavix::symmetric_fixed) come with this header. Sizes are target edge
// lengths; metrics are packed symmetric positive definite tensors, one per
// column: (m11, m12, m22) in 2D, (m11, m12, m22, m13, m23, m33) in 3D.
#pragma once

#include <filum_export.h>
#include <tavix/dense.h>
#include <tavix/retis.h>

namespace tavix::filum {

// ---------------------------------------------------------------------------
// Frame: version and connectivity tools
// ---------------------------------------------------------------------------

/// The library's version string, "4.8.0.0".
FILUM_API char const* version();

// @@ frame: connectivity conversions, flip, reorientation, sort, length @@

// ---------------------------------------------------------------------------
// Line meshing
// ---------------------------------------------------------------------------

// @@ line: mesh_line, mesh_straight @@

// ---------------------------------------------------------------------------
// Splines and curve geometry
// ---------------------------------------------------------------------------

// @@ curve geometry: curvatures, parametric_curvatures, interpolate_coordinates @@

/// Places nodes on a polyline by parameter. The polyline is the chain of
/// columns `indices` of `pos` with the non-decreasing parameters `params`;
/// each column `new_indices`[k] of `pos` is overwritten, every row, with the
/// point of the polyline at `new_params`[k] (non-decreasing): linear
/// interpolation inside the first segment whose end parameter is not below
/// it. A parameter at or below `params`[0] gives the first polyline node, one
/// above the last parameter gives the last polyline node, one equal to a run
/// of equal parameters gives the first node of the run. Placements run in
/// order, so a new index that is also a polyline column moves that node for
/// the placements after it. Nothing is allocated.
/// @retval 0   success, also when `new_indices` is empty (then `pos` is not read)
/// @retval -2  `params` and `indices` differ in size
/// @retval -3  `params` decreases somewhere
/// @retval -4  `new_params` and `new_indices` differ in size
/// @retval -5  `new_params` decreases somewhere
/// @retval -2  nodes are to be placed but `indices` is empty, or an index of
///             `indices` is not a column of `pos`
/// @retval -4  an index of `new_indices` is not a column of `pos`
/// On a negative status `pos` is unchanged.
FILUM_API int interpolate_coordinates(dense2D<double>& pos,
                                      dense1D<unsigned int, 8> const& indices,
                                      dense1D<double, 8> const& params,
                                      dense1D<unsigned int, 8> const& new_indices,
                                      dense1D<double, 8> const& new_params);

// @@ spline: spline_point, mesh_spline, normals @@

/// Evaluates the spline through a chain of nodes on one segment: the cubic
/// from node `i1` to node `i2` of `pos` whose tangents at its ends are the
/// chords (`i2` - `i0`) and (`i3` - `i1`) rescaled to the chord length
/// |`i2` - `i1`|. `i0` == `i1` leaves the start free and `i3` == `i2` the end
/// (the segment is then a quadratic, or a line when both are free); an end is
/// also free when its tangent's dot product with the chord is at most 1e-4
/// times the squared chord length. Coincident end nodes give that node for
/// every t. `t` in [0, 1] runs from `i1` to `i2`; other values extrapolate the
/// same polynomial. Nothing is allocated.
/// @param[in]  pos    2 x n coordinates.
/// @param[in]  i0, i1, i2, i3  node before, start, end and node after.
/// @param[in]  t      the segment's local parameter.
/// @param[out] point  every component overwritten with the point at `t`.
/// @retval 0   success
/// @retval -1  `pos` does not have 2 rows
/// @retval -2  `i0` is not a column of `pos`
/// @retval -3  `i1` is not a column of `pos`
/// @retval -4  `i2` is not a column of `pos`
/// @retval -5  `i3` is not a column of `pos`
/// On a negative status `point` is unchanged.
FILUM_API int spline_point(dense2D<double> const& pos, unsigned int i0, unsigned int i1,
                           unsigned int i2, unsigned int i3, double t,
                           vector_fixed<double, 2>& point);
/// \overload
/// 3D: `pos` must have 3 rows (else -1).
FILUM_API int spline_point(dense2D<double> const& pos, unsigned int i0, unsigned int i1,
                           unsigned int i2, unsigned int i3, double t,
                           vector_fixed<double, 3>& point);

// ---------------------------------------------------------------------------
// Extrusion and subdivision
// ---------------------------------------------------------------------------

// @@ extrude: extrude_translate, extrude_rotate, subdivide @@

// ---------------------------------------------------------------------------
// Metrics
// ---------------------------------------------------------------------------

// @@ metric: interpolate_metrics, metrics_gen_aniso2d, metrics_gen_aniso3d @@

}  // namespace tavix::filum
