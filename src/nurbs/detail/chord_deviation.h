// How far a curve strays from the edges of its mesh: for each edge, the
// largest distance of a curve point between the edge's parameters from the
// edge (a segment), measured on the curve itself.
#pragma once

#include <tavix/dense.h>

#include <cstddef>

#include "nurbs/detail/curve_eval.h"
#include "nurbs/detail/curve_samples.h"

namespace tavix::filum::detail {

/// The nodes of a mesh along a curve: parameters and points, in order. A
/// closed mesh's last edge runs from its last node back to node 0, over the
/// parameters up to the end of the curve's interval.
struct CurveNodes {
  dense1D<double, 8> t;
  dense2D<double> points;  // dim x m
  bool closed = false;
};

/// Distance from point x to the segment from a to b.
double point_segment_distance(double const* x, double const* a, double const* b, int dim);

/// Measures the edges listed in `edges` (edge e joins node e and the next):
/// the curve is read at the samples inside the edge and at its middle
/// parameter, and the largest of these is refined by two steps of
/// successive parabolic interpolation, so each edge costs three evaluations,
/// each batched over all edges. `deviation[e]` and `worst[e]` (sized to the edge count by the
/// caller) receive the distance and its parameter.
/// Returns 0, the curve's status (-1) or -199.
int measure_edges(CurveEvaluation& curve, CurveSamples const& samples, CurveNodes const& nodes,
                  dense1D<std::size_t, 8> const& edges, dense1D<double, 8>& deviation,
                  dense1D<double, 8>& worst);

}  // namespace tavix::filum::detail
