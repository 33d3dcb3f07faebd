// The sampler of the spline through a chain of nodes (entries 0 and nI-1 are
// tangent control nodes, entries 1 .. nI-2 the line's nodes): the sampling
// and the chordal sizes at the chain's bend nodes of spline/detail/sampling.h
// behind the interface of spline/detail/curve_sampler.h.
#pragma once

#include <tavix/dense.h>

#include "spline/detail/curve_sampler.h"
#include "spline/detail/sampling.h"

namespace tavix::filum::detail {

template <int dim>
class spline_sampler {
 public:
  /// Reads `pos` and `chain` in place; both must outlive the sampler.
  spline_sampler(dense2D<double> const& pos, dense1D<unsigned int, 8> const& chain)
      : pos_(pos), chain_(chain) {}

  bool sample(double tolerance, double least_step, spline_samples& out) const {
    return sample_spline<dim>(pos_, chain_, tolerance, least_step, out.pos, out.node_params,
                              out.params, out.node_samples, out.deviation, out.span);
  }

  /// The chordal sizes of the spline's curvature at the chain's bend nodes,
  /// at their chord-length parameters.
  bool chordal_sizes(double chordal_error, dense1D<double, 8>& params,
                     dense1D<double, 8>& sizes) const {
    dense1D<unsigned int, 8> bend_nodes;
    return select_bend_nodes<dim>(pos_, chain_, bend_nodes, params) &&
           node_chordal_sizes<dim>(pos_, bend_nodes, chordal_error, sizes);
  }

  /// The placed nodes move from the sample polyline onto the spline, each
  /// on its segment at its parameter (spline_point's cubic).
  bool evaluate(dense1D<double, 8> const& params, dense2D<double>& nodes) const {
    spline_points_at<dim>(pos_, chain_, params, nodes);
    return true;
  }

 private:
  dense2D<double> const& pos_;
  dense1D<unsigned int, 8> const& chain_;
};

}  // namespace tavix::filum::detail
