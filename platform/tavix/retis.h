// Mesh-tools services: validation of node indices, sizes and metrics,
// bounding and grading of size fields, metric intersection and edge
// adjacency. Sizes and metrics follow the library's conventions: a size is a
// target edge length; a metric is packed (m11, m12, m22) in 2D and
// (m11, m12, m22, m13, m23, m33) in 3D, one per column.
#pragma once

#include <filum_export.h>
#include <tavix/dense.h>

namespace tavix::retis {

/// Element kinds understood by the services; the library only passes EDGE2.
enum element_type : int { EDGE2 = 3 };

/// True when every index is below `limit`.
FILUM_API bool check_IDs(dense1D<unsigned int, 8> const& ids, unsigned int limit);
/// True when every entry of an EDGE2 connectivity is below `limit`: the two
/// end-node rows and any inner-node rows below them; true for a matrix
/// without columns. False for another element kind, and for a matrix with
/// columns but fewer than two rows, which holds no edges that a caller could
/// read.
FILUM_API bool check_IDs(dense2D<unsigned int> const& connect, element_type kind,
                         unsigned int limit);

/// True when every size is valid: greater than 0 and neither NaN nor
/// +infinity (DBL_MAX is valid and means no limit).
FILUM_API bool are_valid_metrics(dense1D<double, 8> const& sizes);
/// True when every column (3 rows: 2D, 6 rows: 3D) is a valid metric: all
/// entries finite and the matrix symmetric positive definite. Any other row
/// count of a non-empty matrix is invalid.
FILUM_API bool are_valid_metrics(dense2D<double> const& metrics);

/// Brings the sizes that M prescribes into [hmin, hmax]: its eigenvalues into
/// [1/hmax^2, 1/hmin^2], each first lowered to the upper bound, then raised
/// to the lower one (so hmax wins when hmin > hmax); hmin <= 0 sets no least
/// size and hmax <= 0 no greatest size. M is rebuilt from its eigenpairs only
/// when an eigenvalue moved. Returns 0, or -1 when M cannot be decomposed
/// (its eigenvalues are not finite, as with a NaN entry; M unchanged).
FILUM_API int bound_metric(symmetric_fixed<double, 2>& M, double hmin, double hmax);
FILUM_API int bound_metric(symmetric_fixed<double, 3>& M, double hmin, double hmax);

/// Clamps each size into [lo, hi] (lo <= hi); a NaN size stays NaN. Returns 0.
FILUM_API int bound_metrics(dense1D<double, 8>& sizes, double lo, double hi);

/// Limits the growth of a size field along the edges of an EDGE2
/// connectivity (rows 0 and 1 of each column: the two nodes, indices into
/// both `pos` and the field) so that along an edge of length d the size grows
/// at most linearly with slope `gradation`: for each edge (i, j) and either
/// direction, h_j <= h_i + gradation * d, d the Euclidean distance of the two
/// nodes over the rows of `pos`. For metrics (3 rows: 2D, 6 rows: 3D; `pos`
/// needs at least 2 or 3 rows) the analogue holds in metric space: the metric
/// of node j is intersected (see minimum_metric) with the metric of node i
/// whose sizes are multiplied by 1 + gradation * l, l the length of the edge
/// measured in the metric of node i. A zero metric prescribes nothing and
/// limits nothing; a zero metric next to a non-zero one receives the grown
/// one. A node whose metric cannot be reduced with its neighbour's is left
/// alone by that edge. The field only ever tightens: sizes never grow.
/// When `keep_fixed` is true, the nodes listed in `fixed` keep their fields
/// (they still limit their neighbours); when it is false `fixed` is not read.
/// Each pass relaxes every edge both ways in order, then again in reverse
/// order, so on a chain whose edges are listed in order one pass reaches the
/// fixed point; other edge sets need more passes. `max_passes` > 0 bounds the
/// passes; 0 or less repeats them until nothing changes (at most one pass per
/// node, plus one). For metrics, a change below a relative 1e-12 of an
/// eigenvalue does not count as a change.
/// Checks, in this order: -1 a metric field whose `pos` has too few rows for
/// its dimension (with edges present); -2 `connect` with columns but fewer
/// than two rows, or a node not below both the column count of `pos` and the
/// field's node count; -3 `kind` not EDGE2; -4 with `keep_fixed`, a listed
/// node not below the field's node count; -7 `gradation` negative or NaN;
/// -8 a non-empty metric field whose row count is not 3 or 6. Returns 0, or
/// -199 when working storage fails. On a negative status the field is as it
/// was.
FILUM_API int bound_metric_gradations(dense2D<double> const& pos,
                                      dense2D<unsigned int> const& connect,
                                      element_type kind,
                                      dense1D<unsigned int, 8> const& fixed,
                                      bool keep_fixed, int max_passes,
                                      double gradation, dense1D<double, 8>& sizes);
FILUM_API int bound_metric_gradations(dense2D<double> const& pos,
                                      dense2D<unsigned int> const& connect,
                                      element_type kind,
                                      dense1D<unsigned int, 8> const& fixed,
                                      bool keep_fixed, int max_passes,
                                      double gradation, dense2D<double>& metrics);

/// Writes the isotropic metric of each size h (1/h^2 on the diagonal, 0 off
/// it) as columns of `metrics`, resized to 3 (2D) or 6 (3D) rows by
/// sizes.size() columns. Returns 0, or -199 when `metrics` cannot grow.
FILUM_API int metrics_iso_to_aniso2d(dense1D<double, 8> const& sizes,
                                     dense2D<double>& metrics);
FILUM_API int metrics_iso_to_aniso3d(dense1D<double, 8> const& sizes,
                                     dense2D<double>& metrics);

/// The intersection of two metrics: C prescribes in every direction the
/// smaller of the sizes of A and B, computed in the basis that diagonalises
/// both (the reduction factors A, or B when A cannot be factored). A zero B
/// gives C = A and a zero A gives C = B (exact copies). False when neither
/// can be factored or the pair cannot be reduced (C = A then). C may be the
/// same object as A or B.
FILUM_API bool minimum_metric(symmetric_fixed<double, 2> const& A,
                              symmetric_fixed<double, 2> const& B,
                              symmetric_fixed<double, 2>& C);
FILUM_API bool minimum_metric(symmetric_fixed<double, 3> const& A,
                              symmetric_fixed<double, 3> const& B,
                              symmetric_fixed<double, 3>& C);

/// Builds the edge adjacency of an EDGE2 connectivity (rows 0 and 1 of each
/// column are the start and end node): `neighbors` becomes 2 x m, row 0 the
/// edge across this edge's end node, row 1 the edge across its start node,
/// 4294967295 where there is none. A neighbour is always another edge, so an
/// edge whose two ends are the same node is not its own neighbour. Where more
/// than two edges share a node, the edge recorded across it is the one that
/// continues this edge's direction if there is such an edge (across the end
/// node: an edge that starts there; across the start node: an edge that ends
/// there), else one that meets the node the other way; among several
/// candidates the one of lowest index. Linear in the number of edges for any
/// node values. `flag` is not used for EDGE2.
/// Returns 0; -1 for another kind or a matrix with columns but fewer than two
/// rows; -199 when working storage fails (`neighbors` then as it was).
FILUM_API int get_neighbors(dense2D<unsigned int> const& connect, element_type kind,
                            bool flag, dense2D<unsigned int>& neighbors);

}  // namespace tavix::retis
