// The seam between a kind of curve and the sampled-curve pipeline of
// mesh_spline (sample, sizes on the samples, place, evaluate on the curve).
// The pipeline never looks at the curve itself: it asks a sampler, a class
// with these const members (dim the number of coordinates):
//
//   bool sample(double tolerance, double least_step, spline_samples& out)
//       a dense polyline of points of the curve from its first line node to
//       its last, with one parameter per sample running from 0 to 1, the
//       parameters and sample columns of the line's own nodes, the largest
//       distance of a sample from its chord and the curve's total span; the
//       samples lie within `tolerance` of the curve where they can, and no
//       closer together than `least_step`. False when storage cannot be had.
//   bool chordal_sizes(double chordal_error, dense1D<double, 8>& params,
//                      dense1D<double, 8>& sizes)
//       the largest edge length that keeps the chordal error, at a few
//       parameters of the curve (the pipeline interpolates between them).
//   bool evaluate(dense1D<double, 8> const& params, dense2D<double>& nodes)
//       moves the placed nodes, column k at params[k], onto the curve; a
//       sampler whose samples are the curve as far as the mesh can tell may
//       leave them on the sample polyline.
//
// A new kind of curve (a periodic spline, a parametric curve, a NURBS) is one
// new sampler; the pipeline and the placement core stay as they are.
#pragma once

#include <tavix/dense.h>

#include <cstddef>

namespace tavix::filum::detail {

/// What a sampler produces: the sample polyline and where the line's own
/// nodes are on it.
struct spline_samples {
  dense2D<double> pos;
  dense1D<double, 8> params;
  dense1D<double, 8> node_params;
  dense1D<unsigned int, 8> node_samples;
  double span = 0;       // the total span of the curve's segments
  double deviation = 0;  // largest distance of a sample from its chord

  std::size_t count() const { return params.size(); }
};

}  // namespace tavix::filum::detail
