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

/// Parabolic refinements of each edge's largest probe for a measurement that
/// verifies: the first lands near the peak from probes half an element
/// apart, the second brings it within rounding of a smooth bump. A rough
/// measurement (0 steps) reads the middle of the edge and the samples only.
constexpr int kVerifyingSteps = 2;

/// Where an edge is first probed: its thirds, so that a curve crossing its
/// chord (an inflection, which bulges to both sides, most near a fifth of
/// the way from either end) is seen on both sides, as a measurement that
/// verifies needs; or its middle, where a bulge to one side peaks, enough
/// to share the error by.
enum class EdgeProbes { thirds, middle };


/// Measures the edges listed in `edges` (edge e joins node e and the next):
/// the curve is read at the samples inside the edge and at its third
/// parameters (its middle when `steps` is 0 or `probes` says so), the probes
/// on either side of the edge are tracked apart (a curve through an
/// inflection bulges to both), and the largest on each side is refined by
/// `steps` steps of successive parabolic interpolation: 2 + `steps`
/// evaluations per edge bulging one way, 2 + 2 `steps` for one bulging both
/// ways (one less from the middle), each batched over all edges. A
/// measurement that verifies (thirds and `steps` > 0) also compares the
/// chord speeds of neighbouring probes: where a gap's chord is short for
/// the speed beside it (the curve may run out and back between the probes,
/// as at a cusp), that gap alone is probed at its quarters, a batch per
/// round, until nothing larger than the edge's peak can hide in it; the
/// peaks then take what these probes found. `deviation[e]` and `worst[e]`
/// (sized to the edge count by the caller) receive the distance and its parameter. Returns 0, the
/// curve's status (-1) or -199.
int measure_edges(CurveEvaluation& curve, CurveSamples const& samples, CurveNodes const& nodes,
                  dense1D<std::size_t, 8> const& edges, dense1D<double, 8>& deviation,
                  dense1D<double, 8>& worst, int steps = kVerifyingSteps,
                  EdgeProbes probes = EdgeProbes::thirds);

/// measure_edges after the nodes listed in `moved` (ascending or not) have
/// been evaluated on the curve at their parameters in nodes.t: their points
/// are asked in the batch of the first probes (one call less) and written
/// to nodes.points, sized by the caller. The probes need only parameters.
int move_and_measure_edges(CurveEvaluation& curve, CurveSamples const& samples, CurveNodes& nodes,
                           dense1D<std::size_t, 8> const& moved,
                           dense1D<std::size_t, 8> const& edges, dense1D<double, 8>& deviation,
                           dense1D<double, 8>& worst, int steps = kVerifyingSteps,
                           EdgeProbes probes = EdgeProbes::thirds);

}  // namespace tavix::filum::detail
