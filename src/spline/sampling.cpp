// Sampling the spline through a chain into a polyline, and the chordal sizes
// at the chain's bend nodes.
#include "spline/detail/sampling.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "spline/detail/spline_segment.h"

namespace tavix::filum::detail {

namespace {

// Curvature is read at t = 0, 0.25, 0.5, 0.75 and 1 of each segment.
constexpr std::size_t kCurvatureSamples = 5;

template <int dim>
spline_segment<dim> chain_segment(dense2D<double> const& pos,
                                  dense1D<unsigned int, 8> const& chain, std::size_t k) {
  return spline_segment_coefficients<dim>(pos, chain[k], chain[k + 1], chain[k + 2],
                                          chain[k + 3]);
}

/// Sub-interval count of one segment, or kMaxSplineSamples + 1 for any count
/// that would not fit in one sampling (infinite ones included). `sizes` is
/// scratch space for the five chordal sizes. False when it cannot grow.
template <int dim>
bool subinterval_count(spline_segment<dim> const& s, double cs, double hs,
                       dense1D<double, 8>& sizes, std::uint64_t& count) {
  double const length = spline_segment_length(s.C1, s.C2, s.C3, 0, 1);
  if (!segment_curvature_sizes(s.C1, s.C2, s.C3, kCurvatureSamples, cs, sizes)) return false;
  double hk = sizes[0];
  for (std::size_t i = 1; i < kCurvatureSamples; ++i)
    if (sizes[i] < hk) hk = sizes[i];
  double const hh = hk < hs ? hs : hk;
  count = 2;
  if (hh >= DBL_MAX) return true;
  double const q = std::ceil(length / hh);
  // A NaN quotient (non-finite coordinates, or 0 / 0) says nothing about the
  // curve: it keeps the two sub-intervals of a segment without a limit.
  if (!(q >= 2)) return true;
  count = q > static_cast<double>(kMaxSplineSamples) ? kMaxSplineSamples + 1
                                                      : static_cast<std::uint64_t>(q);
  return true;
}

template <int dim>
void write_column(dense2D<double>& m, std::size_t j, vector_fixed<double, dim> const& p) {
  double* c = m.col(j);
  for (int i = 0; i < dim; ++i) c[i] = p[i];
}

template <int dim>
vector_fixed<double, dim> edge_vector(dense2D<double> const& pos, unsigned int a,
                                      unsigned int b) {
  return difference(column_point<dim>(pos, b), column_point<dim>(pos, a));
}

void scale(dense1D<double, 8>& v, std::size_t n, double f) {
  for (std::size_t i = 0; i < n; ++i) v[i] *= f;
}

}  // namespace

template <int dim>
bool sample_spline(dense2D<double> const& pos, dense1D<unsigned int, 8> const& indices,
                   double cs, double hs, dense2D<double>& sample_pos,
                   dense1D<double, 8>& node_params, dense1D<double, 8>& sample_params,
                   dense1D<unsigned int, 8>& node_samples, double& max_deviation,
                   double& total) {
  std::size_t const nI = indices.size();
  std::size_t const segments = nI - 3;
  node_samples.clear();
  node_params.clear();
  if (!node_samples.resize(nI - 2) || !node_params.resize(nI - 2)) return false;

  // First pass: the sub-interval counts, so that the sampling is refused
  // before anything large is allocated and then sized once. The counts wait
  // in node_samples, which the second pass overwrites with sample columns.
  dense1D<double, 8> sizes;
  if (!sizes.reserve(kCurvatureSamples)) return false;
  std::uint64_t M = 1;
  for (std::size_t k = 0; k < segments; ++k) {
    std::uint64_t n = 0;
    if (!subinterval_count(chain_segment<dim>(pos, indices, k), cs, hs, sizes, n)) return false;
    M += n;
    if (M > kMaxSplineSamples) return false;
    node_samples[k] = static_cast<unsigned int>(n);
  }

  sample_pos.clear();
  sample_params.clear();
  if (!sample_pos.resize(dim, M) || !sample_params.resize(M)) return false;

  // Second pass: each segment's start node and its interior samples, evenly
  // spaced in t; parameters advance by the segment's span |C1|.
  double sum = 0;
  double deviation2 = 0;
  std::size_t col = 0;
  for (std::size_t k = 0; k < segments; ++k) {
    auto const s = chain_segment<dim>(pos, indices, k);
    unsigned int const n = node_samples[k];
    double const span = std::sqrt(dot(s.C1, s.C1));
    vector_fixed<double, dim> d;
    for (int i = 0; i < dim; ++i) d[i] = s.C1[i] + s.C2[i] + s.C3[i];
    double const chord2 = dot(d, d);

    node_params[k] = sum;
    node_samples[k] = static_cast<unsigned int>(col);
    sample_params[col] = sum;
    write_column(sample_pos, col++, s.Q1);
    for (unsigned int j = 1; j < n; ++j) {
      double const t = static_cast<double>(j) / static_cast<double>(n);
      auto const P = spline_segment_point(s, t);
      // Squared distance to the chord line; NaN (a zero chord) never wins.
      double const dev2 = cross_norm2(difference(P, s.Q1), d) / chord2;
      if (dev2 > deviation2) deviation2 = dev2;
      sample_params[col] = sum + t * span;
      write_column(sample_pos, col++, P);
    }
    sum += span;
  }
  node_samples[nI - 3] = static_cast<unsigned int>(col);
  write_column(sample_pos, col, column_point<dim>(pos, indices[nI - 2]));

  if (sum > 0) {
    double const inv = 1 / sum;
    scale(sample_params, M - 1, inv);
    scale(node_params, nI - 3, inv);
  }
  sample_params[M - 1] = 1.0;
  node_params[nI - 3] = 1.0;
  max_deviation = std::sqrt(deviation2);
  total = sum;
  return true;
}

template <int dim>
void spline_points_at(dense2D<double> const& pos, dense1D<unsigned int, 8> const& indices,
                      dense1D<double, 8> const& params, dense2D<double>& nodes) {
  std::size_t const segments = indices.size() - 3;
  // The spans and their total exactly as sample_spline sums them.
  double total = 0;
  for (std::size_t k = 0; k < segments; ++k) {
    auto const s = chain_segment<dim>(pos, indices, k);
    total += std::sqrt(dot(s.C1, s.C1));
  }
  if (!(total > 0)) return;
  double const inv = 1 / total;
  std::size_t k = 0;
  double sum = 0;
  auto seg = chain_segment<dim>(pos, indices, 0);
  double span = std::sqrt(dot(seg.C1, seg.C1));
  for (std::size_t i = 0; i < params.size(); ++i) {
    double const u = params[i];
    // The nodes come in parameter order: the segment only moves forward.
    while (k + 1 < segments && (k + 1 == segments || u > (sum + span) * inv)) {
      sum += span;
      ++k;
      seg = chain_segment<dim>(pos, indices, k);
      span = std::sqrt(dot(seg.C1, seg.C1));
    }
    double const u0 = sum * inv, u1 = k + 1 == segments ? 1.0 : (sum + span) * inv;
    if (!(u1 > u0)) continue;
    double t = (u - u0) / (u1 - u0);
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    write_column(nodes, i, spline_segment_point(seg, t));
  }
}

template <int dim>
bool select_bend_nodes(dense2D<double> const& pos, dense1D<unsigned int, 8> const& indices,
                       dense1D<unsigned int, 8>& bend_nodes, dense1D<double, 8>& bend_params) {
  std::size_t const n = indices.size();
  bend_nodes.clear();
  bend_params.clear();
  if (!bend_nodes.reserve(n) || !bend_params.reserve(n)) return false;
  // Within the reserved capacity the appends below cannot fail.
  bend_nodes.push_back(indices[0]);
  bend_nodes.push_back(indices[1]);
  bend_params.push_back_n(0.0, 2);

  double acc = 0;
  auto prev = edge_vector<dim>(pos, indices[0], indices[1]);
  for (std::size_t k = 1; k + 2 < n; ++k) {
    auto const next = edge_vector<dim>(pos, indices[k], indices[k + 1]);
    // A node where the polyline runs straight on (within about 1e-12 of the
    // previous edge's line) adds nothing to the curvature estimate.
    if (k >= 2 && cross_norm2(prev, next) > 1e-24 * dot(prev, prev)) {
      bend_nodes.push_back(indices[k]);
      bend_params.push_back(acc);
    }
    acc += std::sqrt(dot(next, next));
    prev = next;
  }
  if (acc > 0) scale(bend_params, bend_params.size(), 1 / acc);

  bend_nodes.push_back(indices[n - 2]);
  bend_nodes.push_back(indices[n - 1]);
  bend_params.push_back_n(1.0, 2);
  return true;
}

template <int dim>
bool node_chordal_sizes(dense2D<double> const& pos, dense1D<unsigned int, 8> const& bend_nodes,
                        double c, dense1D<double, 8>& bend_sizes) {
  std::size_t const nb = bend_nodes.size();
  bend_sizes.clear();
  if (!bend_sizes.reserve(nb)) return false;
  double L2prev = 0;
  double kprev = 0;
  for (std::size_t k = 0; k + 3 < nb; ++k) {
    auto const s = chain_segment<dim>(pos, bend_nodes, k);
    double const k0 = spline_segment_curvature(s.C1, s.C2, s.C3, 0.0);
    // The curvature at the segment's start node, as seen from both sides,
    // weighted towards the longer neighbouring chord.
    double const kb = (L2prev * kprev + s.L2 * k0) / (L2prev + s.L2);
    double const h = chordal_size(c, kb);
    bend_sizes.push_back_n(h, k == 0 ? 2 : 1);
    kprev = spline_segment_curvature(s.C1, s.C2, s.C3, 1.0);
    L2prev = s.L2;
  }
  bend_sizes.push_back_n(chordal_size(c, kprev), 2);
  return true;
}

template bool sample_spline<2>(dense2D<double> const&, dense1D<unsigned int, 8> const&, double,
                               double, dense2D<double>&, dense1D<double, 8>&,
                               dense1D<double, 8>&, dense1D<unsigned int, 8>&, double&,
                               double&);
template bool sample_spline<3>(dense2D<double> const&, dense1D<unsigned int, 8> const&, double,
                               double, dense2D<double>&, dense1D<double, 8>&,
                               dense1D<double, 8>&, dense1D<unsigned int, 8>&, double&,
                               double&);
template void spline_points_at<2>(dense2D<double> const&, dense1D<unsigned int, 8> const&,
                                   dense1D<double, 8> const&, dense2D<double>&);
template void spline_points_at<3>(dense2D<double> const&, dense1D<unsigned int, 8> const&,
                                   dense1D<double, 8> const&, dense2D<double>&);
template bool select_bend_nodes<2>(dense2D<double> const&, dense1D<unsigned int, 8> const&,
                                   dense1D<unsigned int, 8>&, dense1D<double, 8>&);
template bool select_bend_nodes<3>(dense2D<double> const&, dense1D<unsigned int, 8> const&,
                                   dense1D<unsigned int, 8>&, dense1D<double, 8>&);
template bool node_chordal_sizes<2>(dense2D<double> const&, dense1D<unsigned int, 8> const&,
                                    double, dense1D<double, 8>&);
template bool node_chordal_sizes<3>(dense2D<double> const&, dense1D<unsigned int, 8> const&,
                                    double, dense1D<double, 8>&);

}  // namespace tavix::filum::detail
