// Meshing the spline through a chain of nodes, as a sampled curve: the
// curve's sampler (spline/detail/curve_sampler.h) gives a dense polyline of
// samples; the sizes or metrics of the chain's nodes are carried onto the
// samples, capped by the chordal sizes the sampler reports and graded; the
// placement core puts the new nodes on the sample polyline and the sampler
// evaluates them on the curve. One algorithm serves the four variants
// (2D/3D, sizes/metrics): the kind of size field is a small policy class.
#include <filum.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "frame/status.h"
#include "kernel/check.h"
#include "kernel/geometry.h"
#include "kernel/index_fit.h"
#include "line/detail/line_meshing.h"
#include "line/detail/placement.h"
#include "frame/detail/node_ids.h"
#include "spline/detail/spline_sampler.h"

namespace tavix::filum {

namespace {

/// Appends a column of `rows` values to `m`, growing its capacity to twice its
/// columns (at least 4) when it is used up. False, `m` unchanged, when `m`
/// holds columns of another row count or cannot grow.
template <class T>
bool append_column(dense2D<T>& m, T const* values, std::size_t rows) {
  if (!m.empty() && m.rows() != rows) return false;
  std::size_t const c = m.cols();
  if (m.empty() || c == m.capacity_cols()) (void)m.reserve(rows, c * 2 > 4 ? c * 2 : 4);
  if (!m.resize(rows, c + 1)) return false;
  T* column = m.col(c);
  for (std::size_t i = 0; i < rows; ++i) column[i] = values[i];
  return true;
}

bool append_edge(dense2D<unsigned int>& edges, unsigned int a, unsigned int b) {
  unsigned int const ends[2] = {a, b};
  return append_column(edges, ends, 2);
}

// ---------------------------------------------------------------------------
// The two kinds of size field: one size per node, or one packed metric per
// node as a column.
// ---------------------------------------------------------------------------

template <int dim>
struct iso_field {
  using field = dense1D<double, 8>;

  static bool is_valid(field const& f, std::size_t nI) {
    return f.size() >= nI && retis::are_valid_metrics(f.sub_vector(0, nI));
  }
  static bool is_output(field const& /*out*/) { return true; }
  static field line_part(field const& f, std::size_t nI) { return f.sub_vector(1, nI - 2); }

  static bool uniform(std::size_t n, double h, field& out) {
    out.clear();
    return out.resize(n, h);
  }
  static bool sized(std::size_t n, field& out) {
    out.clear();
    return out.resize(n);
  }
  static void copy_entry(field const& from, std::size_t j, field& to, std::size_t i) {
    to[i] = from[j];
  }
  /// The chordal size is a largest admissible edge length: keep the smaller.
  /// True when the size came down.
  static bool cap(field& f, std::size_t i, double h) {
    if (!(h < f[i])) return false;
    f[i] = h;
    return true;
  }

  static std::size_t count(field const& f) { return f.size(); }
  static bool reserve_more(field& out, std::size_t extra) {
    return out.reserve(out.size() + extra);
  }
  /// Within reserved capacity: cannot fail.
  static void grow(field& out, std::size_t extra) {
    FILUM_ENSURE(out.resize(out.size() + extra));
  }
};

template <int dim>
struct aniso_field {
  using field = dense2D<double>;
  static constexpr std::size_t packed = detail::packed_size<dim>;

  static bool is_valid(field const& f, std::size_t nI) {
    return f.cols() >= nI && retis::are_valid_metrics(f.sub_matrix(0, 0, f.rows(), nI)) &&
           f.rows() == packed;
  }
  static bool is_output(field const& out) { return out.empty() || out.rows() == packed; }
  static field line_part(field const& f, std::size_t nI) {
    return f.sub_matrix(0, 1, packed, nI - 2);
  }

  static bool uniform(std::size_t n, double h, field& out) {
    dense1D<double, 8> sizes;
    if (!sizes.resize(n, h)) return false;
    out.clear();
    int const status = dim == 2 ? retis::metrics_iso_to_aniso2d(sizes, out)
                                : retis::metrics_iso_to_aniso3d(sizes, out);
    return status != status::out_of_memory;
  }
  static bool sized(std::size_t n, field& out) {
    out.clear();
    return out.resize(packed, n);
  }
  static void copy_entry(field const& from, std::size_t j, field& to, std::size_t i) {
    for (std::size_t r = 0; r < packed; ++r) to(r, i) = from(r, j);
  }
  /// The chordal size is a largest admissible edge length: the metric is
  /// bounded so that no size it prescribes exceeds it, in any direction.
  /// True when the metric changed.
  static bool cap(field& f, std::size_t i, double h) {
    symmetric_fixed<double, dim> M;
    double* column = f.col(i);
    for (std::size_t r = 0; r < packed; ++r) M[r] = column[r];
    (void)retis::bound_metric(M, 0, h);
    bool changed = false;
    for (std::size_t r = 0; r < packed; ++r) {
      changed = changed || column[r] != M[r];
      column[r] = M[r];
    }
    return changed;
  }

  static std::size_t count(field const& f) { return f.cols(); }
  static bool reserve_more(field& out, std::size_t extra) {
    return out.reserve(packed, out.cols() + extra);
  }
  /// Within reserved capacity: cannot fail.
  static void grow(field& out, std::size_t extra) {
    FILUM_ENSURE(out.resize(packed, out.cols() + extra));
  }
};

// ---------------------------------------------------------------------------
// The algorithm
// ---------------------------------------------------------------------------

template <int dim>
bool all_coordinates_finite(dense2D<double> const& pos,
                            dense1D<unsigned int, 8> const& indices) {
  for (std::size_t k = 0; k < indices.size(); ++k) {
    double const* c = pos.col(indices[k]);
    for (int i = 0; i < dim; ++i)
      if (!std::isfinite(c[i])) return false;
  }
  return true;
}

/// True when the chain's polyline length squared is finite, so that no
/// difference, chord or tangent of the spline's segments overflows: finite
/// coordinates near DBL_MAX apart would give infinite spans and parameters
/// of inf / inf.
template <int dim>
bool chain_measurable(dense2D<double> const& pos, dense1D<unsigned int, 8> const& indices) {
  double length = 0;
  for (std::size_t k = 1; k < indices.size(); ++k) {
    length += detail::distance<dim>(pos.col(indices[k - 1]), pos.col(indices[k]));
  }
  return std::isfinite(length * length);
}

/// True when the line's nodes (chain entries 1 .. nI-2) do not all lie on
/// one point: a spline through one point has no length, and meshing it
/// would give elements of length 0.
template <int dim>
bool line_has_length(dense2D<double> const& pos, dense1D<unsigned int, 8> const& indices) {
  double const* first = pos.col(indices[1]);
  for (std::size_t k = 2; k + 1 < indices.size(); ++k)
    if (detail::distance<dim>(first, pos.col(indices[k])) > 0) return true;
  return false;
}

/// The curve's samples and the size field on them.
template <class Kind>
struct samples : detail::spline_samples {
  typename Kind::field field;
};

/// Every sample gets the background size, except the line's own nodes, which
/// keep theirs; or, without a background, the node field interpolated along
/// the parameter.
template <class Kind>
bool carry_node_field(typename Kind::field const& line_field, double background_size,
                      double max_gradation, samples<Kind>& s) {
  if (background_size > 0 && max_gradation > 0) {
    if (!Kind::uniform(s.count(), background_size, s.field)) return false;
    for (std::size_t j = 0; j < s.node_samples.size(); ++j)
      Kind::copy_entry(line_field, j, s.field, s.node_samples[j]);
    return true;
  }
  // Sized here so that the interpolation has nothing to grow.
  if (!Kind::sized(s.count(), s.field)) return false;
  return interpolate_metrics(s.node_params, line_field, s.params, s.field) !=
         status::out_of_memory;
}

/// Caps each sample's field by the chordal size of the curve's curvature,
/// estimated by the sampler at a few parameters and interpolated along the
/// parameter.
template <class Kind, class Sampler>
bool limit_by_curvature(Sampler const& curve, double c, double min_size, samples<Kind>& s) {
  // A curve of no length (every node on one point) has no curvature to
  // follow, and capping at its length of 0 would leave it no valid size.
  double const largest = s.span > min_size ? s.span : min_size;
  if (!(largest > 0)) return true;
  dense1D<double, 8> bend_params, bend_sizes, curvature_sizes;
  if (!curve.chordal_sizes(c, bend_params, bend_sizes) || !curvature_sizes.resize(s.count()))
    return false;
  (void)retis::bound_metrics(bend_sizes, min_size, largest);
  if (interpolate_metrics(bend_params, bend_sizes, s.params, curvature_sizes) ==
      status::out_of_memory)
    return false;
  for (std::size_t i = 0; i < s.count(); ++i) Kind::cap(s.field, i, curvature_sizes[i]);
  return true;
}

/// Bounds the field's variation along the sample polyline, the line's own
/// nodes included: a node kept at its size would let the size jump there
/// (0.002 beside 0.05 on an airfoil) and the placed edges with it.
/// A closed line's last sample is its first node again: the edge of length
/// 0 between them carries the bound around the ring, so the two ends of the
/// seam get one size.
template <class Kind>
bool limit_gradation(double max_gradation, bool closed, samples<Kind>& s) {
  std::size_t const M = s.count();
  dense2D<unsigned int> edges;
  if (!edges.reserve(2, M)) return false;
  for (std::size_t i = 1; i < M; ++i)
    if (!append_edge(edges, static_cast<unsigned int>(i - 1), static_cast<unsigned int>(i)))
      return false;
  if (closed && !append_edge(edges, static_cast<unsigned int>(M - 1), 0u)) return false;
  return retis::bound_metric_gradations(s.pos, edges, retis::EDGE2, s.node_samples, false, 0,
                                        max_gradation, s.field) != status::out_of_memory;
}

/// The new line: its interior nodes placed on the sample polyline.
template <class Kind>
struct placed_line {
  dense2D<double> pos;
  typename Kind::field field;
  dense1D<double, 8> params;
};

template <int dim, class Kind>
bool place_on_samples(samples<Kind> const& s, bool force_even, unsigned nefs_min,
                      unsigned nefs_max, placed_line<Kind>& line) {
  std::size_t const M = s.count();
  dense1D<unsigned int, 8> chain;
  if (!chain.resize(M)) return false;
  for (std::size_t i = 0; i < M; ++i) chain[i] = static_cast<unsigned int>(i);
  int status = detail::placement_ok;
  detail::place_line_nodes<dim>(s.pos, chain, s.params, s.field, force_even, nefs_min,
                                nefs_max, line.pos, line.field, line.params, status);
  // A metric pair that cannot be prepared leaves the line without interior
  // nodes, as a field that prescribes nothing between its ends would.
  return status != detail::placement_no_storage;
}

/// Appends the line to the caller's outputs: its first node, the new nodes,
/// its last node. Every output is reserved before any is written, so a
/// failure leaves their entries as they were.
template <int dim, class Kind>
int append_line(unsigned int first, unsigned int last, samples<Kind> const& s,
                placed_line<Kind> const& line, dense2D<double>& pos,
                dense1D<unsigned int, 8>& out_indices, dense1D<double, 8>& out_params,
                typename Kind::field& out_field) {
  std::size_t const N = pos.cols();
  std::size_t const m = line.pos.cols();
  // The new nodes must be nameable by unsigned indices.
  if (!detail::fits_unsigned_indices(N, m)) return status::out_of_memory;
  if ((m > 0 && !pos.reserve(dim, N + m)) || !out_indices.reserve(out_indices.size() + m + 2) ||
      !out_params.reserve(out_params.size() + m + 2) || !Kind::reserve_more(out_field, m + 2))
    return status::out_of_memory;

  if (m > 0) {
    FILUM_ENSURE(pos.resize(dim, N + m));
    for (std::size_t k = 0; k < m; ++k)
      for (int i = 0; i < dim; ++i) pos(i, N + k) = line.pos(i, k);
  }
  std::size_t const base = Kind::count(out_field);
  Kind::grow(out_field, m + 2);
  Kind::copy_entry(s.field, 0, out_field, base);
  for (std::size_t k = 0; k < m; ++k) Kind::copy_entry(line.field, k, out_field, base + 1 + k);
  Kind::copy_entry(s.field, s.count() - 1, out_field, base + m + 1);

  out_indices.push_back(first);
  for (std::size_t k = 0; k < m; ++k) out_indices.push_back(static_cast<unsigned int>(N + k));
  out_indices.push_back(last);

  out_params.push_back(0.0);
  for (std::size_t k = 0; k < m; ++k) out_params.push_back(line.params[k]);
  out_params.push_back(1.0);
  return status::ok;
}

/// Rounds of sizing down under deviating edges. Each round shrinks the
/// sizes under every edge that leaves the curve by the square root of its
/// excess (the deviation falls with the square of the size), so a few rounds
/// suffice; the cap stops a field that cannot be lowered further (sizes at
/// `min_size`).
constexpr unsigned kChordalRounds = 16;

/// The sampling tolerance is c / 10 and reference points halve the samples'
/// steps, so the curve between two of them strays at most c / 40 beyond
/// what they show; 0.97 keeps that and some rounding in reserve.
constexpr double kDeviationMargin = 0.97;

/// Points of the curve that measure the deviation of the new edges: the
/// samples (points of the curve) and the curve's points halfway between
/// neighbouring samples, in parameter order.
struct reference_points {
  dense2D<double> pos;
  dense1D<double, 8> params;
};

template <int dim, class Sampler>
bool build_reference(Sampler const& curve, detail::spline_samples const& s,
                     reference_points& ref) {
  std::size_t const M = s.count();
  dense1D<double, 8> half;
  dense2D<double> half_pos;
  if (!half.resize(M - 1) || !half_pos.resize(dim, M - 1) || !ref.params.resize(2 * M - 1) ||
      !ref.pos.resize(dim, 2 * M - 1))
    return false;
  for (std::size_t i = 0; i + 1 < M; ++i) {
    half[i] = 0.5 * (s.params[i] + s.params[i + 1]);
    for (int r = 0; r < dim; ++r) half_pos(r, i) = 0.5 * (s.pos(r, i) + s.pos(r, i + 1));
  }
  if (!curve.evaluate(half, half_pos)) return false;
  for (std::size_t i = 0; i < M; ++i) {
    ref.params[2 * i] = s.params[i];
    for (int r = 0; r < dim; ++r) ref.pos(r, 2 * i) = s.pos(r, i);
    if (i + 1 == M) break;
    ref.params[2 * i + 1] = half[i];
    for (int r = 0; r < dim; ++r) ref.pos(r, 2 * i + 1) = half_pos(r, i);
  }
  return true;
}

/// An edge whose ends nearly meet across a loop of the curve (a short
/// segment between two long ones swings out) is far shorter than the curve
/// under it: past this ratio its scale is the curve's length, not its own.
constexpr double kFoldedEdge = 4;

/// The length that scales the new size under the edge from a to b, with
/// reference points [first, end) between them: the edge's own length, or
/// for an edge across a loop the length along the curve (sizes cut to a
/// share of a near-zero chord would fill the loop with nodes).
template <int dim>
double edge_scale(reference_points const& ref, std::size_t first, std::size_t end,
                  double const* a, double const* b) {
  double const chord = detail::distance<dim>(a, b);
  double along = 0;
  double const* from = a;
  for (std::size_t r = first; r < end; ++r) {
    along += detail::distance<dim>(from, ref.pos.col(r));
    from = ref.pos.col(r);
  }
  along += detail::distance<dim>(from, b);
  return along > kFoldedEdge * chord ? along : chord;
}

/// Measures each new edge against the curve between its end nodes (the
/// reference points whose parameters lie between theirs) and, under every
/// edge that departs from it by about `c` or more, caps the samples' field at the
/// edge's length (edge_scale) scaled by 0.9 sqrt(c / deviation), never below
/// `min_size`.
/// Returns whether any sample's field came down (none can once every
/// deviating edge's samples sit at `min_size`).
template <int dim, class Kind>
bool cap_deviating_edges(reference_points const& ref, samples<Kind>& s,
                         placed_line<Kind> const& line, double c, double min_size) {
  std::size_t const m = line.pos.cols();
  std::size_t const M = s.count();
  std::size_t r = 0, i = 0;  // sweeps over the reference points and samples
  bool capped = false;
  for (std::size_t k = 0; k <= m; ++k) {
    double const* a = k == 0 ? s.pos.col(0) : line.pos.col(k - 1);
    double const* b = k == m ? s.pos.col(M - 1) : line.pos.col(k);
    double const u0 = k == 0 ? 0.0 : line.params[k - 1];
    double const u1 = k == m ? 1.0 : line.params[k];
    detail::segment_gauge<dim> const edge(a, b);
    double worst = 0;
    while (r < ref.params.size() && ref.params[r] <= u0) ++r;
    std::size_t const inside = r;
    for (; r < ref.params.size() && ref.params[r] < u1; ++r) {
      double const d = edge.distance_to(ref.pos.col(r));
      if (d > worst) worst = d;
    }
    // Between two reference points the curve can pass the edge by a quarter
    // of the sampling tolerance (a tenth of c) more than either shows: an
    // edge measured within that margin of c counts as deviating.
    if (!(worst >= kDeviationMargin * c)) continue;
    double h = 0.9 * edge_scale<dim>(ref, inside, r, a, b) * std::sqrt(c / worst);
    if (h < min_size) h = min_size;
    if (!(h > 0)) continue;
    // The samples under the edge and the one on either side of it.
    while (i + 1 < M && s.params[i + 1] <= u0) ++i;
    for (std::size_t j = i; j < M && (j == i || s.params[j - 1] < u1); ++j)
      capped = Kind::cap(s.field, j, h) || capped;
  }
  return capped;
}

/// The pipeline on a curve given by its sampler, between the line's end
/// nodes `first` and `last` (columns of `pos`) with the field `line_field` of
/// the line's nodes; `c` is the chordal error (DBL_MAX: none).
template <int dim, class Kind, class Sampler>
int mesh_sampled_curve(Sampler const& curve, unsigned int first, unsigned int last,
                       typename Kind::field const& line_field, bool force_even,
                       unsigned int nefs_min, unsigned int nefs_max, double c, double min_size,
                       double background_size, double max_gradation, dense2D<double>& pos,
                       dense1D<unsigned int, 8>& out_indices, dense1D<double, 8>& out_params,
                       typename Kind::field& out_field, double& max_deviation) {
  // Samples ten times finer than the chordal error asked of the mesh, and
  // never closer than half the least size.
  samples<Kind> s;
  if (!curve.sample(0.1 * c, 0.5 * min_size, s)) return status::out_of_memory;
  if (!carry_node_field(line_field, background_size, max_gradation, s) ||
      !limit_by_curvature(curve, c, min_size, s))
    return status::out_of_memory;
  bool const grading = 0 <= max_gradation && max_gradation < DBL_MAX;
  if (grading && !limit_gradation(max_gradation, first == last, s)) return status::out_of_memory;
  bool const bounded = c > 0 && c < DBL_MAX;
  reference_points ref;
  if (bounded && !build_reference<dim>(curve, s, ref)) return status::out_of_memory;
  placed_line<Kind> line;
  for (unsigned round = 0;; ++round) {
    if (!place_on_samples<dim>(s, force_even, nefs_min, nefs_max, line) ||
        !curve.evaluate(line.params, line.pos))
      return status::out_of_memory;
    // A positive chordal error is a bound on every new edge, measured
    // against the curve itself: where an edge departs from it by as much,
    // the sizes under it come down and the line is placed again.
    // A line at its greatest count cannot take more elements: lowering the
    // sizes again would only place the same count once more.
    bool const at_greatest = line.pos.cols() + 1 >= nefs_max;
    if (!bounded || round == kChordalRounds || at_greatest ||
        !cap_deviating_edges<dim>(ref, s, line, c, min_size))
      break;
    if (grading && !limit_gradation(max_gradation, first == last, s)) return status::out_of_memory;
  }
  int const appended =
      append_line<dim>(first, last, s, line, pos, out_indices, out_params, out_field);
  if (appended == status::ok) max_deviation = s.deviation;
  return appended;
}

template <int dim, class Kind>
int mesh_spline_core(dense2D<double>& pos, dense1D<unsigned int, 8> const& indices,
                     typename Kind::field const& field, bool force_even, unsigned int nefs_min,
                     unsigned int nefs_max, double chordal_error, double min_size,
                     double background_size, double max_gradation,
                     dense1D<unsigned int, 8>& out_indices, dense1D<double, 8>& out_params,
                     typename Kind::field& out_field, double& max_deviation) {
  max_deviation = 0;
  if (pos.rows() != static_cast<std::size_t>(dim)) return status::bad_argument(1);
  std::size_t const nI = indices.size();
  if (nI < 4 || !detail::ids_below(indices, pos.cols()) ||
      !all_coordinates_finite<dim>(pos, indices) || !chain_measurable<dim>(pos, indices) ||
      !line_has_length<dim>(pos, indices))
    return status::bad_argument(2);
  if (!Kind::is_valid(field, nI)) return status::bad_argument(3);
  if (nefs_min > nefs_max || nefs_min == 0) return status::bad_argument(5);
  if (!(min_size >= 0)) return status::bad_argument(8);
  if (!Kind::is_output(out_field)) return status::bad_argument(13);

  double const c = chordal_error == 0 || chordal_error == -DBL_MAX ? DBL_MAX : chordal_error;
  // Read before any output is written: `out_indices` may be `indices` itself.
  unsigned int const first = indices[1];
  unsigned int const last = indices[nI - 2];
  // A closed chain (its line ends where it starts) stays a ring: at least
  // three elements, whatever its sizes ask for and whatever bound is given.
  if (first == last && nefs_min < detail::least_ring_elements) {
    nefs_min = detail::least_ring_elements;
    if (nefs_max < nefs_min) nefs_max = nefs_min;
  }
  detail::spline_sampler<dim> const curve(pos, indices);
  return mesh_sampled_curve<dim, Kind>(curve, first, last, Kind::line_part(field, nI),
                                       force_even, nefs_min, nefs_max, c, min_size,
                                       background_size, max_gradation, pos, out_indices,
                                       out_params, out_field, max_deviation);
}

/// The pipeline of the chain's dimension: 2 rows, or else 3 (the core
/// rejects any other row count as argument 1).
template <template <int> class Kind>
int mesh_spline_of_dimension(dense2D<double>& pos, dense1D<unsigned int, 8> const& indices,
                             typename Kind<2>::field const& field, bool force_even,
                             unsigned int nefs_min, unsigned int nefs_max, double chordal_error,
                             double min_size, double background_size, double max_gradation,
                             dense1D<unsigned int, 8>& out_indices,
                             dense1D<double, 8>& out_params, typename Kind<2>::field& out_field,
                             double& max_deviation) {
  auto const worker =
      pos.rows() == 2 ? &mesh_spline_core<2, Kind<2>> : &mesh_spline_core<3, Kind<3>>;
  return worker(pos, indices, field, force_even, nefs_min, nefs_max, chordal_error, min_size,
                background_size, max_gradation, out_indices, out_params, out_field,
                max_deviation);
}

}  // namespace

int mesh_spline(dense2D<double>& pos, dense1D<unsigned int, 8> const& indices,
                dense2D<double> const& metrics, bool force_even, unsigned int nefs_min,
                unsigned int nefs_max, double chordal_error, double min_size,
                double background_size, double max_gradation,
                dense1D<unsigned int, 8>& out_indices, dense1D<double, 8>& out_params,
                dense2D<double>& out_metrics, double& max_deviation) {
  return mesh_spline_of_dimension<aniso_field>(pos, indices, metrics, force_even, nefs_min,
                                               nefs_max, chordal_error, min_size,
                                               background_size, max_gradation, out_indices,
                                               out_params, out_metrics, max_deviation);
}

int mesh_spline(dense2D<double>& pos, dense1D<unsigned int, 8> const& indices,
                dense1D<double, 8> const& sizes, bool force_even, unsigned int nefs_min,
                unsigned int nefs_max, double chordal_error, double min_size,
                double background_size, double max_gradation,
                dense1D<unsigned int, 8>& out_indices, dense1D<double, 8>& out_params,
                dense1D<double, 8>& out_sizes, double& max_deviation) {
  return mesh_spline_of_dimension<iso_field>(pos, indices, sizes, force_even, nefs_min,
                                             nefs_max, chordal_error, min_size, background_size,
                                             max_gradation, out_indices, out_params, out_sizes,
                                             max_deviation);
}

}  // namespace tavix::filum
