// Step "place" under a distribution law other than the size field's linear
// law: the nodes of the whole curve at the law's distances along its arc
// length.
#pragma once

#include "curves/detail/pipeline.h"

namespace tavix::filum::detail {

/// Places the nodes of `options.law` along the whole curve: the law solved
/// for the curve's arc length (exactly on a polyline; the integrated one of
/// a kind that gives `samples.arc`, with its speeds between samples; on
/// another smooth curve summed over 8 chords per sample interval with
/// Richardson's correction), every distance turned into a parameter by the
/// cumulative arc length.
/// The ends are the curve's first and last points (the seam twice when
/// closed); every other node is new, its size the mean of its two cells.
/// `line.law` receives the law's report. 0, a law_* status of the law's
/// fields (law_bad_count for fewer than 3 cells on a closed curve), or -199.
int place_law_nodes(curve_source const& source, sampled_curve const& samples,
                    curve_options const& options, curve_line& line);

}  // namespace tavix::filum::detail
