// The pass driver of the line mesher: passes of the placement core over the
// input polyline and then over its own chain until the element count stops
// falling, each later pass moved back onto the polyline by parameter.
#include <filum.h>

#include <cstddef>

#include "frame/detail/sequence.h"
#include "frame/status.h"
#include "kernel/check.h"
#include "kernel/geometry.h"
#include "kernel/polyline.h"
#include "line/detail/curvature_limit.h"
#include "line/detail/line_columns.h"
#include "line/detail/line_field.h"
#include "line/detail/line_meshing.h"
#include "line/detail/placement.h"

namespace tavix::filum::detail {
namespace {

// Runs of equal input parameters that span a segment of positive length. A
// new node carrying such a run's parameter cannot be placed by parameter (the
// whole run sits at one parameter), so it keeps where the placement core put
// it; everywhere else the parameter decides. The polyline is read in place:
// node k is column input[k] of input_pos.
template <int dim>
class stretched_runs {
 public:
  stretched_runs(dense2D<double> const& input_pos, index_vector const& input,
                 param_vector const& params)
      : input_pos_(input_pos), input_(input), params_(params) {}

  /// One sweep over the parameters: whether they never decrease (placing by
  /// parameter needs that order) and whether any run is stretched.
  void scan(bool& ordered, bool& any_stretched) const {
    ordered = true;
    any_stretched = false;
    for (std::size_t k = 0; k + 1 < params_.size(); ++k) {
      if (params_[k] > params_[k + 1]) ordered = false;
      if (!any_stretched && params_[k] == params_[k + 1] && segment_has_length(k))
        any_stretched = true;
    }
  }

  bool contains(double u) {
    std::size_t const n = params_.size();
    std::size_t const k = first_not_below(params_.data(), 0, n, u);
    if (k + 1 >= n || !(params_[k] == u) || !(params_[k + 1] == u)) return false;
    // New nodes come in parameter order, so each run is scanned once.
    if (k == cached_run_) return cached_answer_;
    bool stretched = false;
    for (std::size_t r = k; r + 1 < n && params_[r + 1] == u && !stretched; ++r)
      stretched = segment_has_length(r);
    cached_run_ = k;
    cached_answer_ = stretched;
    return stretched;
  }

 private:
  bool segment_has_length(std::size_t k) const {
    return distance<dim>(input_pos_.col(input_[k]), input_pos_.col(input_[k + 1])) > 0;
  }

  dense2D<double> const& input_pos_;
  index_vector const& input_;
  param_vector const& params_;
  std::size_t cached_run_ = static_cast<std::size_t>(-1);
  bool cached_answer_ = false;
};

/// Overwrites each column `targets`[k] of `chain` with the point of the
/// polyline (input_pos, input, params) at `at`[k]. The polyline and the
/// placed nodes live in two matrices, which saves copying the polyline next
/// to the new nodes; nothing moves unless both parameter sequences are
/// ordered.
template <int dim>
void place_on_polyline(dense2D<double> const& input_pos, index_vector const& input,
                       param_vector const& params, bool params_ordered, index_vector const& targets,
                       param_vector const& at, dense2D<double>& chain) {
  if (!params_ordered || !non_decreasing(at)) return;
  for (std::size_t k = 0; k < targets.size(); ++k) {
    polyline_span const s = locate_parameter(params.data(), params.size(), at[k]);
    interpolate_point(input_pos.col(input[s.lower]), input_pos.col(input[s.upper]), s.w, dim,
                      chain.col(targets[k]));
  }
}

/// Moves the new nodes 1 .. m of `chain` onto the input polyline at their
/// parameters chain_params[1 .. m]. The chain's end columns are the input's
/// own end nodes and stay where they are.
template <int dim>
bool move_onto_polyline(dense2D<double> const& input_pos, index_vector const& input,
                        param_vector const& params, bool params_ordered, bool has_stretched_runs,
                        dense2D<double>& chain, index_vector const& chain_ids,
                        param_vector const& chain_params, std::size_t m, index_vector& moved,
                        param_vector& moved_params) {
  if (m == 0) return true;
  if (!has_stretched_runs) {
    place_on_polyline<dim>(input_pos, input, params, params_ordered, chain_ids.sub_vector(1, m),
                           chain_params.sub_vector(1, m), chain);
    return true;
  }
  if (!moved.resize(m) || !moved_params.resize(m)) return false;
  stretched_runs<dim> runs(input_pos, input, params);
  std::size_t count = 0;
  for (std::size_t i = 1; i <= m; ++i) {
    if (runs.contains(chain_params[i])) continue;
    moved[count] = chain_ids[i];
    moved_params[count] = chain_params[i];
    ++count;
  }
  place_on_polyline<dim>(input_pos, input, params, params_ordered, moved.sub_vector(0, count),
                         moved_params.sub_vector(0, count), chain);
  return true;
}

/// The field of the first pass: the caller's own, or a copy of it limited by
/// the curvature of the polyline when `chordal_error` is negative. The limit
/// numbers its entries by chain column, so it runs on a gathered copy of the
/// polyline.
template <int dim, class F>
int first_pass_field(dense2D<double> const& input_pos, index_vector const& input, F const& field_in,
                     double chordal_error, double min_size, F& limited, F const*& start_field) {
  start_field = &field_in;
  if (!(chordal_error < 0)) return status::ok;
  std::size_t const n = input.size();
  dense2D<double> gathered;
  index_vector gathered_ids;
  if (!gather_columns<dim>(input_pos, input, gathered) || !identity(gathered_ids, n) ||
      !field::assign_range(limited, field_in, 0, n))
    return status::out_of_memory;
  // The limit's other statuses concern arguments the driver has already
  // validated; curvatures that could not be computed for want of storage
  // would leave the sizes unlimited, which is not the line asked for.
  if (limit_sizes_by_curvature<dim>(gathered, gathered_ids, limited, chordal_error, min_size) ==
      status::out_of_memory)
    return status::out_of_memory;
  start_field = &limited;
  return status::ok;
}

/// `chain` becomes the first input node, the m new nodes of a pass and the
/// last input node, with their parameters and fields. A closed line (last
/// input node = first) gets the same node at both ends.
template <int dim, class F>
bool assemble_chain(dense2D<double> const& input_pos, index_vector const& input,
                    param_vector const& params, F const& end_field, dense2D<double> const& new_pos,
                    param_vector const& new_params, F const& new_field, bool number_chain,
                    dense2D<double>& chain, index_vector& chain_ids, param_vector& chain_params,
                    F& chain_field) {
  std::size_t const n = input.size();
  std::size_t const m = new_pos.cols();
  if (!chain.resize(dim, m + 2) || (number_chain && !identity(chain_ids, m + 2)) ||
      !chain_params.resize(m + 2) || !field::resize(chain_field, m + 2, field::rows(end_field)))
    return false;
  copy_column<dim>(input_pos.col(input[0]), chain.col(0));
  chain_params[0] = params[0];
  field::copy_entry(end_field, 0, chain_field, 0);
  for (std::size_t i = 0; i < m; ++i) {
    copy_column<dim>(new_pos.col(i), chain.col(i + 1));
    chain_params[i + 1] = new_params[i];
    field::copy_entry(new_field, i, chain_field, i + 1);
  }
  copy_column<dim>(input_pos.col(input[n - 1]), chain.col(m + 1));
  chain_params[m + 1] = params[n - 1];
  field::copy_entry(end_field, n - 1, chain_field, m + 1);
  return true;
}

/// The passes of remesh_line over the polyline `input` of input_pos, which is
/// read in place and left as it is: on success `chain` holds the first input
/// node, the m new nodes in line order and the last input node (m + 2
/// columns), with their parameters and sizes or metrics.
template <int dim, class F>
int remesh_passes(dense2D<double> const& input_pos, index_vector const& input,
                  param_vector const& params, F const& field_in, bool force_even, unsigned nefs_min,
                  unsigned nefs_max, double chordal_error, double min_size, dense2D<double>& chain,
                  param_vector& chain_params, F& chain_field) {
  std::size_t const n = input.size();
  F limited;
  F const* start_field = nullptr;
  int const limit_status = first_pass_field<dim>(input_pos, input, field_in, chordal_error,
                                                 min_size, limited, start_field);
  if (limit_status != status::ok) return limit_status;
  F const& first_field = *start_field;
  bool params_ordered = true, has_stretched_runs = false;
  stretched_runs<dim>(input_pos, input, params).scan(params_ordered, has_stretched_runs);

  // The first pass meshes the polyline itself; later passes mesh the chain
  // of the previous pass, numbered 0 .. m+1 by chain_ids.
  index_vector chain_ids;
  dense2D<double> new_pos;
  F new_field;
  param_vector new_params, moved_params;
  index_vector moved;
  std::size_t previous_count = static_cast<std::size_t>(-1);
  for (unsigned pass = 0;; ++pass) {
    int placed = placement_ok;
    if (pass == 0) {
      place_line_nodes<dim>(input_pos, input, params, first_field, force_even, nefs_min, nefs_max,
                            new_pos, new_field, new_params, placed);
    } else {
      place_line_nodes<dim>(chain, chain_ids, chain_params, chain_field, force_even, nefs_min,
                            nefs_max, new_pos, new_field, new_params, placed);
    }
    // A segment whose metrics cannot be interpolated leaves the pass without
    // new nodes; storage that cannot be had ends the call.
    if (placed == placement_no_storage) return status::out_of_memory;
    std::size_t const m = new_pos.cols();
    // A two-node polyline is done after one pass: it needs no chain numbering.
    if (!assemble_chain<dim>(input_pos, input, params, first_field, new_pos, new_params, new_field,
                             n > 2, chain, chain_ids, chain_params, chain_field))
      return status::out_of_memory;
    if (n == 2) break;
    // The first pass placed its nodes on the polyline's own segments; later
    // passes place them on chords, which are moved back by parameter.
    if (pass >= 1 &&
        !move_onto_polyline<dim>(input_pos, input, params, params_ordered, has_stretched_runs,
                                 chain, chain_ids, chain_params, m, moved, moved_params))
      return status::out_of_memory;
    if (n + m >= previous_count) break;
    if (m + 1 == nefs_min) break;
    previous_count = n + m;
  }
  return status::ok;
}

}  // namespace

template <int dim, class F>
int remesh_line_local(dense2D<double> const& pos, index_vector const& indices,
                      param_vector const& params, F const& field_in, bool force_even,
                      unsigned nefs_min, unsigned nefs_max, double chordal_error,
                      double min_size, dense2D<double>& new_nodes, index_vector& line,
                      param_vector& line_params, F& line_field) {
  std::size_t const n = indices.size();
  line.clear();
  line_params.clear();
  field::clear(line_field);
  dense2D<double> chain;
  param_vector chain_params;
  F chain_field;
  int const status =
      remesh_passes<dim, F>(pos, indices, params, field_in, force_even, nefs_min, nefs_max,
                            chordal_error, min_size, chain, chain_params, chain_field);
  if (status != status::ok) return status;
  // The new nodes are the interior columns of the final chain.
  std::size_t const m = chain.cols() - 2;
  if (!line.resize(m + 2) || !take(line_params, chain_params) || !take(line_field, chain_field))
    return status::out_of_memory;
  line[0] = 0;
  for (std::size_t i = 0; i < m; ++i) line[i + 1] = static_cast<unsigned>(n + i);
  line[m + 1] = static_cast<unsigned>(n - 1);
  new_nodes = chain.sub_matrix(0, 1, dim, m);
  return status::ok;
}

template <int dim, class F>
int remesh_line(dense2D<double>& pos, index_vector const& indices, param_vector const& params,
                F const& field_in, bool force_even, unsigned nefs_min, unsigned nefs_max,
                double chordal_error, double min_size, index_vector& out_indices,
                param_vector& out_params, F& out_field) {
  dense2D<double> new_nodes;
  int const status = remesh_line_local<dim, F>(pos, indices, params, field_in, force_even,
                                               nefs_min, nefs_max, chordal_error, min_size,
                                               new_nodes, out_indices, out_params, out_field);
  if (status != status::ok) return status;
  return commit_line(pos, indices, new_nodes, out_indices) ? status::ok : status::out_of_memory;
}

template decltype(remesh_line_local<2, field::sizes_t>) remesh_line_local<2, field::sizes_t>;
template decltype(remesh_line_local<3, field::sizes_t>) remesh_line_local<3, field::sizes_t>;
template decltype(remesh_line_local<2, field::metrics_t>) remesh_line_local<2, field::metrics_t>;
template decltype(remesh_line_local<3, field::metrics_t>) remesh_line_local<3, field::metrics_t>;

template decltype(remesh_line<2, field::sizes_t>) remesh_line<2, field::sizes_t>;
template decltype(remesh_line<3, field::sizes_t>) remesh_line<3, field::sizes_t>;
template decltype(remesh_line<2, field::metrics_t>) remesh_line<2, field::metrics_t>;
template decltype(remesh_line<3, field::metrics_t>) remesh_line<3, field::metrics_t>;

}  // namespace tavix::filum::detail
