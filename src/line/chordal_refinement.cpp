// The chordal refinement of the line mesher: a line whose interior input
// nodes lie farther than the tolerance from it is split at its worst node or
// re-meshed whole with one element more, part by part, until every input node
// is within the tolerance.
#include <filum.h>

#include <cmath>
#include <cstddef>
#include <limits>

#include "frame/status.h"
#include "kernel/check.h"
#include "kernel/geometry.h"
#include "kernel/index_fit.h"
#include "kernel/polyline.h"
#include "line/detail/line_columns.h"
#include "line/detail/line_field.h"
#include "line/detail/line_meshing.h"

namespace tavix::filum::detail {
namespace {

/// A greatest count that bounds nothing: inside the refinement only the
/// tolerance limits the element count.
constexpr unsigned no_greatest_count = std::numeric_limits<unsigned>::max();

/// Interior input nodes above which a part is split at its middle. The
/// worst node of a long part often sits near one end (where the curve bends
/// most); splitting there peels a thin slice off and re-meshes the rest
/// whole, again and again, which costs the part's length per slice. A long
/// part is therefore split at the input node nearest its middle among those
/// beyond the tolerance, which halves it: the work is then the polyline's
/// length times the depth of the halving. Short parts keep the worst node.
constexpr std::size_t balanced_split_nodes = 1024;

struct measurement {
  double max_dev = 0;
  double mean_dev = 0;
  std::size_t worst = 0;  // input position of the split candidate
  bool has_candidate = false;
};

/// Deviation of the interior input nodes a+1 .. b-1 of the polyline from a
/// line over input positions a .. b. Input position k is column input_cols[k]
/// of `nodes`; the entries of `line` are columns of `nodes`.
template <int dim>
measurement measure(dense2D<double> const& nodes, index_vector const& input_cols,
                    param_vector const& params, std::size_t a, std::size_t b,
                    index_vector const& line, param_vector const& line_params,
                    double chordal_error) {
  measurement r;
  double const p0 = params[a];
  double const p1 = params[b];
  double sum = 0;
  double best = 0;  // only a positive weighted deviation makes a candidate
  bool const balanced = b - a - 1 > balanced_split_nodes;
  std::size_t middle = 0, middle_offset = static_cast<std::size_t>(-1);
  std::size_t const size = line_params.size();
  std::size_t j = 0;
  std::size_t gauged = 0;
  segment_gauge<dim> gauge(nodes.col(line[0]), nodes.col(line[0]));
  for (std::size_t k = a + 1; k < b; ++k) {
    double const t = params[k];
    // Parameters grow along both lines: the search range only moves forward.
    // Most input nodes share the bracket of the previous one: test it first.
    if (j >= size || line_params[j] < t) j = first_not_below(line_params.data(), j, size, t);
    // Beyond the line's last parameter the last segment still brackets it.
    if (j >= size) j = size - 1;
    // The deviation of an input node is its distance to the new edge that
    // brackets its parameter, as a segment (the closest point clamped to
    // it): it bounds the node's distance to the whole new line. A node
    // beyond an end of its edge is measured to that end, and an edge of
    // length 0 to its node.
    if (j != gauged) {
      gauge = segment_gauge<dim>(nodes.col(line[j == 0 ? 0 : j - 1]), nodes.col(line[j]));
      gauged = j;
    }
    double const dev = gauge.distance_to(nodes.col(input_cols[k]));
    if (dev > r.max_dev) r.max_dev = dev;
    sum += dev;
    // Weight 1 at the ends of the part and 2 in its middle: splits favour
    // the middle, which keeps the parts balanced. A part whose nodes all
    // share one parameter has no middle: weight 1.
    double const u = p1 > p0 ? (t - p0) / (p1 - p0) : 0;
    double const weighted = dev * (1 + 4 * u * (1 - u));
    if (weighted > best) {
      best = weighted;
      r.worst = k;
      r.has_candidate = true;
    }
    if (balanced && !(dev < chordal_error)) {
      std::size_t const offset = 2 * k > a + b ? 2 * k - (a + b) : (a + b) - 2 * k;
      if (offset < middle_offset) {
        middle_offset = offset;
        middle = k;
      }
    }
  }
  if (middle_offset != static_cast<std::size_t>(-1)) r.worst = middle;
  std::size_t const interior = b - a - 1;
  r.mean_dev = interior > 0 ? sum / static_cast<double>(interior) : 0;
  return r;
}

enum class step { keep, remesh_whole, split };

struct decision {
  step what;
  unsigned least_count;
};

decision decide(measurement const& m, std::size_t ne, bool force_even, double chordal_error,
                unsigned whole_remeshes) {
  if (m.max_dev < chordal_error && (!force_even || ne % 2 == 0)) return {step::keep, 0};
  std::size_t const ne2 = force_even ? (ne / 2 + 1) * 2 : ne + 1;
  double const ratio = static_cast<double>(ne) / static_cast<double>(ne2);
  // An excess spread along the part, which one more element brings within
  // tolerance since the chordal error falls with the square of the size.
  if (m.max_dev * 0.5 < m.mean_dev && m.max_dev * ratio * ratio < chordal_error &&
      whole_remeshes < max_whole_line_remeshes && ne2 <= no_greatest_count)
    return {step::remesh_whole, static_cast<unsigned>(ne2)};
  if (m.has_candidate) return {step::split, 1};
  // No node to split at: meshing the same part with the same count again
  // would give the same line.
  return {step::keep, 0};
}

/// The line of one part of the input polyline, in the refinement's local
/// numbering: an entry below n is an input position, any other a column of
/// the local coordinates.
template <class F>
struct part_line {
  index_vector indices;
  param_vector params;
  F field;
};

template <class F>
bool append_line(part_line<F>& to, part_line<F> const& from) {
  if (!to.indices.empty()) {
    // The part's first node is the previous part's last node.
    to.indices.pop_back();
    to.params.pop_back();
    if (!field::resize(to.field, field::count(to.field) - 1, field::rows(to.field))) return false;
  }
  return field::append_range(to.indices, from.indices, 0, from.indices.size()) &&
         field::append_range(to.params, from.params, 0, from.params.size()) &&
         field::append_range(to.field, from.field, 0, field::count(from.field));
}

}  // namespace

template <int dim, class F>
int refine_line(dense2D<double>& pos, index_vector const& indices, param_vector const& params,
                F const& field_in, bool force_even, double chordal_error, double min_size,
                std::size_t first_new, index_vector& out_indices, param_vector& out_params,
                F& out_field) {
  std::size_t const n = indices.size();
  measurement m = measure<dim>(pos, indices, params, 0, n - 1, out_indices, out_params,
                               chordal_error);
  decision d = decide(m, out_indices.size() - 1, force_even, chordal_error, 0);
  if (d.what == step::keep) return status::ok;

  // Parts are meshed on a local copy of the polyline (columns 0 .. n-1) to
  // which the drivers append; `pos` is touched once, at the end.
  dense2D<double> local_pos;
  index_vector local_ids;
  if (!gather_columns<dim>(pos, indices, local_pos) || !identity(local_ids, n))
    return status::out_of_memory;

  part_line<F> result, line;
  // Parts still to be meshed, as pairs (first, last input position); the
  // last pair pushed is the next part along the line.
  dense1D<std::size_t, 8> pending;
  std::size_t a = 0, b = n - 1;
  unsigned least_count = 1, whole_remeshes = 0;
  for (bool first = true;; first = false) {
    if (!first) {
      std::size_t const mark = local_pos.cols();
      std::size_t const len = b - a + 1;
      int const status = remesh_line<dim, F>(
          local_pos, local_ids.sub_vector(a, len), params.sub_vector(a, len),
          field::view(field_in, a, len), force_even, least_count, no_greatest_count, chordal_error,
          min_size, line.indices, line.params, line.field);
      if (status != status::ok) return status;
      m = measure<dim>(local_pos, local_ids, params, a, b, line.indices, line.params,
                       chordal_error);
      d = decide(m, line.indices.size() - 1, force_even, chordal_error, whole_remeshes);
      if (d.what == step::keep) {
        if (!append_line(result, line)) return status::out_of_memory;
        if (pending.empty()) break;
        b = pending.back();
        pending.pop_back();
        a = pending.back();
        pending.pop_back();
        least_count = 1;
        whole_remeshes = 0;
        continue;
      }
      // This part's line is about to be replaced: drop its nodes (a shrink,
      // which cannot fail).
      FILUM_ENSURE(local_pos.resize(dim, mark));
    }
    if (d.what == step::remesh_whole) {
      least_count = d.least_count;
      ++whole_remeshes;
    } else {
      if (!pending.push_back(m.worst) || !pending.push_back(b)) return status::out_of_memory;
      b = m.worst;
      least_count = 1;
      whole_remeshes = 0;
    }
  }

  // Renumber: input positions become their input nodes, local columns new
  // nodes of `pos` numbered from first_new in line order. Everything that can
  // fail is reserved before `pos` or an output changes.
  std::size_t const count = result.indices.size();
  std::size_t fresh = 0;
  for (std::size_t i = 0; i < count; ++i)
    if (result.indices[i] >= n) ++fresh;
  std::size_t const rows = field::rows(field_in);
  if (!fits_unsigned_indices(first_new, fresh) || !out_indices.reserve(count) ||
      !out_params.reserve(count) || !field::reserve(out_field, count, rows) ||
      !reserve_columns<dim>(pos, first_new + fresh))
    return status::out_of_memory;
  FILUM_ENSURE(pos.resize(dim, first_new));
  FILUM_ENSURE(pos.resize(dim, first_new + fresh));
  FILUM_ENSURE(out_indices.resize(count));
  FILUM_ENSURE(out_params.resize(count));
  if (field::count(out_field) == 0) field::clear(out_field);
  FILUM_ENSURE(field::resize(out_field, count, rows));
  std::size_t next = first_new;
  for (std::size_t i = 0; i < count; ++i) {
    unsigned const e = result.indices[i];
    if (e < n) {
      out_indices[i] = indices[e];
    } else {
      copy_column<dim>(local_pos.col(e), pos.col(next));
      out_indices[i] = static_cast<unsigned>(next++);
    }
    out_params[i] = result.params[i];
    field::copy_entry(result.field, i, out_field, i);
  }
  return status::ok;
}

template decltype(refine_line<2, field::sizes_t>) refine_line<2, field::sizes_t>;
template decltype(refine_line<3, field::sizes_t>) refine_line<3, field::sizes_t>;
template decltype(refine_line<2, field::metrics_t>) refine_line<2, field::metrics_t>;
template decltype(refine_line<3, field::metrics_t>) refine_line<3, field::metrics_t>;

}  // namespace tavix::filum::detail
