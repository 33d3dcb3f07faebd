// Limits of a line's sizes or metrics by the curvature of the line itself,
// so that the new elements do not cut across bends. A chord of length h on
// an arc of radius R sags by about h^2 / (8 R); a relative sag e therefore
// allows h = R sqrt(8 e).
#pragma once

#include <tavix/dense.h>

namespace tavix::filum::detail {

/// Lowers sizes to the curvature limit of the polyline `chain` (columns of
/// `coordinates`, `dim` rows). With K the discrete curvature at chain
/// position k (`curvatures`), the limit is h = sqrt(-8 chordal_error) / K,
/// none where K is 0, and never below `min_size`; the size of position k,
/// entry `sizes`[chain[k]], becomes the smaller of itself and h. Entries that
/// no chain position names are left alone, and so are positions whose entry
/// lies beyond the field. `chordal_error` is negative: -chordal_error is the
/// relative sag. Returns the status of `curvatures`; on a negative one
/// nothing is changed.
///
/// With metrics, the metric of chain position k, column chain[k] of the
/// field (3 rows in 2D, 6 in 3D; another row count holds none), is bounded so
/// that the size it prescribes in any direction does not exceed the limit h
/// (the least size `min_size` included): every eigenvalue below 1/h^2 is
/// raised to 1/h^2, the directions where the metric asks for smaller
/// elements are kept. Where the curvature is 0, h is the largest double and a
/// valid metric keeps its values.
///
/// Instantiated for dim 2 and 3 and both kinds of field (field::sizes_t,
/// field::metrics_t).
template <int dim, class Field>
int limit_sizes_by_curvature(dense2D<double> const& coordinates,
                             dense1D<unsigned int, 8> const& chain, Field& field,
                             double chordal_error, double min_size);

}  // namespace tavix::filum::detail
