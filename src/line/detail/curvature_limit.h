// Limits of a line's sizes or metrics by the curvature of the line itself,
// so that the new elements do not cut across bends. A chord of length h on
// an arc of radius R sags by about h^2 / (8 R); a relative sag e therefore
// allows h = R sqrt(8 e).
#pragma once

#include <tavix/dense.h>

namespace tavix::filum::detail {

/// Lowers sizes to the curvature limit of the polyline `chain` (columns of
/// `coordinates`, 2 or 3 rows). With K the discrete curvature at chain
/// position k (`curvatures`), the limit is h = sqrt(-8 chordal_error) / K,
/// none where K is 0, and never below `min_size`; the size of position k,
/// entry `sizes`[chain[k]], becomes the smaller of itself and h. Entries that
/// no chain position names are left alone, and so are positions whose entry
/// lies beyond `sizes`. `chordal_error` is negative: -chordal_error is the
/// relative sag. Returns the status of `curvatures`; on a negative one
/// nothing is changed.
int limit_sizes_by_curvature_iso(dense2D<double> const& coordinates,
                                 dense1D<unsigned int, 8> const& chain,
                                 dense1D<double, 8>& sizes, double chordal_error,
                                 double min_size);

/// The anisotropic forms: the metric of chain position k, column chain[k] of
/// `metrics` (3 rows in 2D, 6 in 3D), is bounded so that the size it
/// prescribes in any direction does not exceed the limit h (the least size
/// `min_size` included): every eigenvalue below 1/h^2 is raised to 1/h^2, the
/// directions where the metric asks for smaller elements are kept. Where the
/// curvature is 0, h is the largest double and a valid metric keeps its
/// values. Same status and entry rules as the isotropic form.
int limit_sizes_by_curvature_aniso2d(dense2D<double> const& coordinates,
                                     dense1D<unsigned int, 8> const& chain,
                                     dense2D<double>& metrics, double chordal_error,
                                     double min_size);
int limit_sizes_by_curvature_aniso3d(dense2D<double> const& coordinates,
                                     dense1D<unsigned int, 8> const& chain,
                                     dense2D<double>& metrics, double chordal_error,
                                     double min_size);

}  // namespace tavix::filum::detail
