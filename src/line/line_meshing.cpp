// The line-meshing driver, the chordal refinement and the workers, each one
// template over the dimension and the kind of size field.
#include "line/detail/line_meshing.h"

#include <filum.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "frame/detail/geometry.h"
#include "frame/detail/sequence.h"
#include "frame/status.h"
#include "line/detail/curvature_limit.h"
#include "line/detail/line_field.h"
#include "line/detail/placement.h"

namespace tavix::filum::detail {
namespace {

using index_vector = dense1D<unsigned int, 8>;
using param_vector = dense1D<double, 8>;
using field::metrics_t;
using field::sizes_t;

constexpr int out_of_memory = status::out_of_memory;
constexpr unsigned no_greatest_count = std::numeric_limits<unsigned>::max();

/// True when `count` new nodes appended after column `c0` can all be named
/// by an unsigned int.
bool numbers_fit(std::size_t c0, std::size_t count) {
  std::size_t const columns = std::size_t{std::numeric_limits<unsigned>::max()} + 1;
  return c0 <= columns && count <= columns - c0;
}

/// Makes room for `cols` columns of `pos`, at least doubling its capacity when
/// it must grow, so that lines appended one after another (a polyline meshed
/// segment by segment) cost linear time. False, with `pos` unchanged, when
/// not even the exact room can be had.
template <int dim>
bool reserve_columns(dense2D<double>& pos, std::size_t cols) {
  if (cols <= pos.capacity_cols() && pos.ld() >= static_cast<std::size_t>(dim)) return true;
  std::size_t const doubled = 2 * pos.cols();
  if (doubled > cols && pos.reserve(dim, doubled)) return true;
  return pos.reserve(dim, cols);
}

// The placement core and the curvature limit of each variant.
template <int dim, class F>
struct variant;

template <int dim>
struct variant<dim, sizes_t> {
  static void place(dense2D<double> const& A, index_vector const& S, param_vector const& P,
                    sizes_t const& C, bool force_even, unsigned nefs_min, unsigned nefs_max,
                    dense2D<double>& new_pos, sizes_t& new_sizes, param_vector& new_params,
                    int& status) {
    if constexpr (dim == 2) {
      place_line_nodes_iso2d(A, S, P, C, force_even, nefs_min, nefs_max, new_pos, new_sizes,
                             new_params, status);
    } else {
      place_line_nodes_iso3d(A, S, P, C, force_even, nefs_min, nefs_max, new_pos, new_sizes,
                             new_params, status);
    }
  }
  static int limit(dense2D<double> const& A, index_vector const& S, sizes_t& C,
                   double chordal_error, double min_size) {
    return limit_sizes_by_curvature_iso(A, S, C, chordal_error, min_size);
  }
};

template <int dim>
struct variant<dim, metrics_t> {
  static void place(dense2D<double> const& A, index_vector const& S, param_vector const& P,
                    metrics_t const& C, bool force_even, unsigned nefs_min, unsigned nefs_max,
                    dense2D<double>& new_pos, metrics_t& new_metrics, param_vector& new_params,
                    int& status) {
    if constexpr (dim == 2) {
      place_line_nodes_aniso2d(A, S, P, C, force_even, nefs_min, nefs_max, new_pos, new_metrics,
                               new_params, status);
    } else {
      place_line_nodes_aniso3d(A, S, P, C, force_even, nefs_min, nefs_max, new_pos, new_metrics,
                               new_params, status);
    }
  }
  static int limit(dense2D<double> const& A, index_vector const& S, metrics_t& C,
                   double chordal_error, double min_size) {
    if constexpr (dim == 2) {
      return limit_sizes_by_curvature_aniso2d(A, S, C, chordal_error, min_size);
    } else {
      return limit_sizes_by_curvature_aniso3d(A, S, C, chordal_error, min_size);
    }
  }
};

template <int dim>
void copy_column(double const* from, double* to) {
  std::memcpy(to, from, dim * sizeof(double));
}

/// `out` becomes the columns `cols` of `pos`, in order.
template <int dim>
bool gather_columns(dense2D<double> const& pos, index_vector const& cols, dense2D<double>& out) {
  if (!out.resize(dim, cols.size())) return false;
  for (std::size_t j = 0; j < cols.size(); ++j) copy_column<dim>(pos.col(cols[j]), out.col(j));
  return true;
}

/// 0, 1, ..., n-1.
bool identity(index_vector& v, std::size_t n) {
  if (!v.resize(n)) return false;
  for (std::size_t k = 0; k < n; ++k) v[k] = static_cast<unsigned>(k);
  return true;
}

bool assign(param_vector& dst, param_vector const& src) {
  return field::assign_range(dst, src, 0, src.size());
}

/// `dst` receives the entries of `src`, a working container about to be
/// dropped: an output that holds no storage yet (the entry points' fresh
/// locals) shares src's instead of copying it.
template <class F>
bool take(F& dst, F const& src) {
  if (dst.storage() == nullptr) {
    dst = src;
    return true;
  }
  return field::assign_range(dst, src, 0, field::count(src));
}

// Runs of equal input parameters that span a segment of positive length. A
// new node carrying such a run's parameter cannot be placed by parameter (the
// whole run sits at one parameter), so it keeps where the placement core put
// it; everywhere else the parameter decides. The polyline is read in place:
// node k is column idx[k] of X.
template <int dim>
class stretched_runs {
 public:
  stretched_runs(dense2D<double> const& X, index_vector const& idx, param_vector const& params)
      : X_(X), idx_(idx), params_(params) {}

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
    std::size_t const k =
        static_cast<std::size_t>(std::lower_bound(params_.begin(), params_.end(), u) -
                                 params_.begin());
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
    return distance<dim>(X_.col(idx_[k]), X_.col(idx_[k + 1])) > 0;
  }

  dense2D<double> const& X_;
  index_vector const& idx_;
  param_vector const& params_;
  std::size_t cached_run_ = static_cast<std::size_t>(-1);
  bool cached_answer_ = false;
};

/// Overwrites each column `targets`[k] of B with the point of the polyline
/// (X, idx, params) at `at`[k]: linear interpolation in the first segment
/// whose end parameter is not below it, the end nodes beyond the range. This
/// is interpolate_coordinates with the polyline and the placed nodes in two
/// matrices, which saves copying the polyline next to the new nodes; like
/// it, nothing moves unless both parameter sequences are ordered.
template <int dim>
void place_on_polyline(dense2D<double> const& X, index_vector const& idx,
                       param_vector const& params, bool params_ordered,
                       index_vector const& targets, param_vector const& at,
                       dense2D<double>& B) {
  if (!params_ordered || !non_decreasing(at)) return;
  std::size_t const n = params.size();
  for (std::size_t k = 0; k < targets.size(); ++k) {
    double const u = at[k];
    std::size_t const j = static_cast<std::size_t>(
        std::lower_bound(params.begin(), params.end(), u) - params.begin());
    unsigned lower = idx[n - 1], upper = idx[n - 1];
    double w = 0.0;
    if (j == 0) {
      lower = upper = idx[0];
    } else if (j < n) {
      double const t0 = params[j - 1];
      double const t1 = params[j];
      w = t1 > t0 ? (u - t0) / (t1 - t0) : 0.0;
      lower = idx[j - 1];
      upper = idx[j];
    }
    double* const out = B.col(targets[k]);
    double const* const lo = X.col(lower);
    double const* const up = X.col(upper);
    for (int r = 0; r < dim; ++r) out[r] = lo[r] + w * (up[r] - lo[r]);
  }
}

/// Moves the new nodes 1 .. m of the chain B onto the input polyline at
/// their parameters P[1 .. m]. The chain's end columns are the input's own
/// end nodes and stay where they are.
template <int dim>
bool move_onto_polyline(dense2D<double> const& X, index_vector const& idx,
                        param_vector const& params, bool params_ordered,
                        bool has_stretched_runs, dense2D<double>& B, index_vector const& S,
                        param_vector const& P, std::size_t m, index_vector& moved,
                        param_vector& moved_params) {
  if (m == 0) return true;
  if (!has_stretched_runs) {
    place_on_polyline<dim>(X, idx, params, params_ordered, S.sub_vector(1, m),
                           P.sub_vector(1, m), B);
    return true;
  }
  if (!moved.resize(m) || !moved_params.resize(m)) return false;
  stretched_runs<dim> runs(X, idx, params);
  std::size_t count = 0;
  for (std::size_t i = 1; i <= m; ++i) {
    if (runs.contains(P[i])) continue;
    moved[count] = S[i];
    moved_params[count] = P[i];
    ++count;
  }
  place_on_polyline<dim>(X, idx, params, params_ordered, moved.sub_vector(0, count),
                         moved_params.sub_vector(0, count), B);
  return true;
}

/// The driver's passes over the polyline of columns `idx` of X, which is read
/// in place. On success B is the final chain: the first input node, the m new
/// nodes in line order and the last input node (m + 2 columns), with their
/// parameters P and sizes or metrics C.
template <int dim, class F>
int remesh_passes(dense2D<double> const& X, index_vector const& idx,
                  param_vector const& params, F const& field_in, bool force_even,
                  unsigned nefs_min, unsigned nefs_max, double chordal_error,
                  double min_size, dense2D<double>& B, param_vector& P, F& C) {
  std::size_t const n = idx.size();
  std::size_t const rows = field::rows(field_in);
  // The field of the first pass: the caller's own, or a copy limited by the
  // curvature. The limit numbers its entries by chain column, so it runs on
  // a gathered copy of the polyline.
  F limited;
  F const* start_field = &field_in;
  if (chordal_error < 0) {
    dense2D<double> A;
    index_vector R;
    if (!gather_columns<dim>(X, idx, A) || !identity(R, n) ||
        !field::assign_range(limited, field_in, 0, n))
      return out_of_memory;
    // The limit's other statuses concern arguments the driver has already
    // validated; curvatures that could not be computed for want of storage
    // would leave the sizes unlimited, which is not the line asked for.
    if (variant<dim, F>::limit(A, R, limited, chordal_error, min_size) == out_of_memory)
      return out_of_memory;
    start_field = &limited;
  }
  F const& F0 = *start_field;
  bool params_ordered = true, has_stretched_runs = false;
  stretched_runs<dim>(X, idx, params).scan(params_ordered, has_stretched_runs);

  // The first pass meshes the polyline itself; later passes mesh the chain
  // B of the previous pass, numbered 0 .. m+1 by S.
  index_vector S;
  dense2D<double> new_pos;
  F new_field;
  param_vector new_params, moved_params;
  index_vector moved;
  std::size_t prev = static_cast<std::size_t>(-1);
  for (unsigned pass = 0;; ++pass) {
    int placed = placement_ok;
    if (pass == 0) {
      variant<dim, F>::place(X, idx, params, F0, force_even, nefs_min, nefs_max, new_pos,
                             new_field, new_params, placed);
    } else {
      variant<dim, F>::place(B, S, P, C, force_even, nefs_min, nefs_max, new_pos, new_field,
                             new_params, placed);
    }
    // A segment whose metrics cannot be interpolated leaves the pass without
    // new nodes; storage that cannot be had ends the call.
    if (placed == placement_no_storage) return out_of_memory;
    std::size_t const m = new_pos.cols();
    // A two-node polyline is done after one pass: it needs no chain numbering.
    if (!B.resize(dim, m + 2) || (n > 2 && !identity(S, m + 2)) || !P.resize(m + 2) ||
        !field::resize(C, m + 2, rows))
      return out_of_memory;
    copy_column<dim>(X.col(idx[0]), B.col(0));
    P[0] = params[0];
    field::copy_entry(F0, 0, C, 0);
    for (std::size_t i = 0; i < m; ++i) {
      copy_column<dim>(new_pos.col(i), B.col(i + 1));
      P[i + 1] = new_params[i];
      field::copy_entry(new_field, i, C, i + 1);
    }
    copy_column<dim>(X.col(idx[n - 1]), B.col(m + 1));
    P[m + 1] = params[n - 1];
    field::copy_entry(F0, n - 1, C, m + 1);

    if (n == 2) break;
    // The first pass placed its nodes on the polyline's own segments; later
    // passes place them on chords, which are moved back by parameter.
    if (pass >= 1 && !move_onto_polyline<dim>(X, idx, params, params_ordered,
                                              has_stretched_runs, B, S, P, m, moved,
                                              moved_params))
      return out_of_memory;
    if (n + m >= prev) break;
    if (m + 1 == nefs_min) break;
    prev = n + m;
  }
  return status::ok;
}

template <int dim, class F>
int remesh_line(dense2D<double>& pos, index_vector const& indices,
                param_vector const& params, F const& field_in, bool force_even,
                unsigned nefs_min, unsigned nefs_max, double chordal_error,
                double min_size, index_vector& out_indices, param_vector& out_params,
                F& out_field) {
  std::size_t const c0 = pos.cols();
  std::size_t const n = indices.size();
  out_indices.clear();
  out_params.clear();
  field::clear(out_field);

  dense2D<double> B;
  param_vector P;
  F C;
  int const status = remesh_passes<dim, F>(pos, indices, params, field_in, force_even,
                                           nefs_min, nefs_max, chordal_error, min_size, B,
                                           P, C);
  if (status != status::ok) return status;
  std::size_t const m = B.cols() - 2;

  // The outputs first and `pos` last, so that a failure leaves `pos` as it was.
  if (!numbers_fit(c0, m) || !out_indices.resize(m + 2) || !assign(out_params, P) ||
      !field::assign_range(out_field, C, 0, m + 2) || !reserve_columns<dim>(pos, c0 + m) ||
      !pos.resize(dim, c0 + m))
    return out_of_memory;
  out_indices[0] = indices[0];
  for (std::size_t i = 0; i < m; ++i) {
    out_indices[i + 1] = static_cast<unsigned>(c0 + i);
    copy_column<dim>(B.col(i + 1), pos.col(c0 + i));
  }
  out_indices[m + 1] = indices[n - 1];
  return status::ok;
}

// ---------------------------------------------------------------------------
// Chordal refinement
// ---------------------------------------------------------------------------

/// Distance from q to the straight line through a and b; the numerator alone
/// when a and b coincide (it is then 0).
template <int dim>
double deviation(double const* q, double const* a, double const* b) {
  double ab[3] = {0, 0, 0}, aq[3] = {0, 0, 0};
  for (int i = 0; i < dim; ++i) {
    ab[i] = b[i] - a[i];
    aq[i] = q[i] - a[i];
  }
  double cross;
  if constexpr (dim == 2) {
    cross = std::fabs(aq[0] * ab[1] - aq[1] * ab[0]);
  } else {
    double const cx = aq[1] * ab[2] - aq[2] * ab[1];
    double const cy = aq[2] * ab[0] - aq[0] * ab[2];
    double const cz = aq[0] * ab[1] - aq[1] * ab[0];
    cross = std::sqrt(cx * cx + cy * cy + cz * cz);
  }
  double const len = distance<dim>(a, b);
  return len > 0 ? cross / len : cross;
}

struct measurement {
  double max_dev = 0;
  double mean_dev = 0;
  std::size_t worst = 0;  // input position of the split candidate
  bool has_candidate = false;
};

/// Deviation of the interior input nodes a+1 .. b-1 of the polyline from a
/// line over input positions a .. b. Input position k is column input_cols[k]
/// of X; the entries of `line` are columns of X.
template <int dim>
measurement measure(dense2D<double> const& X, index_vector const& input_cols,
                    param_vector const& params, std::size_t a, std::size_t b,
                    index_vector const& line, param_vector const& line_params) {
  measurement r;
  double const p0 = params[a];
  double const p1 = params[b];
  double sum = 0;
  double best = 0;  // only a positive weighted deviation makes a candidate
  std::size_t const size = line_params.size();
  std::size_t j = 0;
  for (std::size_t k = a + 1; k < b; ++k) {
    double const t = params[k];
    // Parameters grow along both lines: the search range only moves forward.
    j = static_cast<std::size_t>(std::lower_bound(line_params.begin() + j, line_params.end(), t) -
                                 line_params.begin());
    if (j >= size) j = size - 1;
    double const* lo = X.col(line[j == 0 ? 0 : j - 1]);
    double const* hi = X.col(line[j]);
    double const dev = deviation<dim>(X.col(input_cols[k]), lo, hi);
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
  }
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

template <int dim, class F>
int refine_line(dense2D<double>& pos, index_vector const& indices, param_vector const& params,
                F const& field_in, bool force_even, double chordal_error, double min_size,
                std::size_t c0, index_vector& out_indices, param_vector& out_params, F& out_field) {
  std::size_t const n = indices.size();
  measurement m = measure<dim>(pos, indices, params, 0, n - 1, out_indices, out_params);
  decision d = decide(m, out_indices.size() - 1, force_even, chordal_error, 0);
  if (d.what == step::keep) return status::ok;

  // Parts are meshed on a local copy L of the polyline (columns 0 .. n-1)
  // to which the drivers append; `pos` is touched once, at the end.
  dense2D<double> L;
  index_vector I;
  if (!gather_columns<dim>(pos, indices, L) || !identity(I, n)) return out_of_memory;

  part_line<F> result, line;
  // Parts still to be meshed, as pairs (first, last input position); the
  // last pair pushed is the next part along the line.
  dense1D<std::size_t, 8> pending;
  std::size_t a = 0, b = n - 1;
  unsigned least_count = 1, whole_remeshes = 0;
  for (bool first = true;; first = false) {
    if (!first) {
      std::size_t const mark = L.cols();
      std::size_t const len = b - a + 1;
      int const status = remesh_line<dim, F>(L, I.sub_vector(a, len), params.sub_vector(a, len),
                                             field::view(field_in, a, len), force_even, least_count,
                                             no_greatest_count, chordal_error, min_size,
                                             line.indices, line.params, line.field);
      if (status != status::ok) return status;
      m = measure<dim>(L, I, params, a, b, line.indices, line.params);
      d = decide(m, line.indices.size() - 1, force_even, chordal_error, whole_remeshes);
      if (d.what == step::keep) {
        if (!append_line(result, line)) return out_of_memory;
        if (pending.empty()) break;
        b = pending.back();
        pending.pop_back();
        a = pending.back();
        pending.pop_back();
        least_count = 1;
        whole_remeshes = 0;
        continue;
      }
      // This part's line is about to be replaced: drop its nodes.
      (void)L.resize(dim, mark);
    }
    if (d.what == step::remesh_whole) {
      least_count = d.least_count;
      ++whole_remeshes;
    } else {
      if (!pending.push_back(m.worst) || !pending.push_back(b)) return out_of_memory;
      b = m.worst;
      least_count = 1;
      whole_remeshes = 0;
    }
  }

  // Renumber: input positions become their input nodes, local columns new
  // nodes of `pos` numbered from c0 in line order. Everything that can fail
  // is reserved before `pos` or an output changes.
  std::size_t const count = result.indices.size();
  std::size_t fresh = 0;
  for (std::size_t i = 0; i < count; ++i)
    if (result.indices[i] >= n) ++fresh;
  std::size_t const rows = field::rows(field_in);
  if (!numbers_fit(c0, fresh) || !out_indices.reserve(count) || !out_params.reserve(count) ||
      !field::reserve(out_field, count, rows) || !reserve_columns<dim>(pos, c0 + fresh))
    return out_of_memory;
  (void)pos.resize(dim, c0);
  (void)pos.resize(dim, c0 + fresh);
  (void)out_indices.resize(count);
  (void)out_params.resize(count);
  if (field::count(out_field) == 0) field::clear(out_field);
  (void)field::resize(out_field, count, rows);
  std::size_t next = c0;
  for (std::size_t i = 0; i < count; ++i) {
    unsigned const e = result.indices[i];
    if (e < n) {
      out_indices[i] = indices[e];
    } else {
      copy_column<dim>(L.col(e), pos.col(next));
      out_indices[i] = static_cast<unsigned>(next++);
    }
    out_params[i] = result.params[i];
    field::copy_entry(result.field, i, out_field, i);
  }
  return status::ok;
}

template <int dim, class F>
int mesh_line_local(dense2D<double> const& pos, index_vector const& indices,
                    param_vector const& params, F const& field_in, bool force_even,
                    unsigned nefs_min, unsigned nefs_max, double chordal_error,
                    double min_size, dense2D<double>& L, index_vector& line,
                    param_vector& line_params, F& line_field) {
  std::size_t const n = indices.size();
  if (!(chordal_error > 0)) {
    // No refinement: the passes read the caller's polyline in place and the
    // new nodes are the interior columns of the final chain.
    line.clear();
    line_params.clear();
    field::clear(line_field);
    dense2D<double> B;
    param_vector P;
    F C;
    int const status = remesh_passes<dim, F>(pos, indices, params, field_in, force_even,
                                             nefs_min, nefs_max, chordal_error, min_size,
                                             B, P, C);
    if (status != status::ok) return status;
    std::size_t const m = B.cols() - 2;
    if (!line.resize(m + 2) || !take(line_params, P) || !take(line_field, C))
      return out_of_memory;
    line[0] = 0;
    for (std::size_t i = 0; i < m; ++i) line[i + 1] = static_cast<unsigned>(n + i);
    line[m + 1] = static_cast<unsigned>(n - 1);
    L = B.sub_matrix(0, 1, dim, m);
    return status::ok;
  }
  // The refinement meshes parts of the polyline on a local copy of it, to
  // which every part's new nodes are appended.
  index_vector I;
  if (!gather_columns<dim>(pos, indices, L) || !identity(I, n)) return out_of_memory;
  int status =
      remesh_line<dim, F>(L, I, params, field_in, force_even, nefs_min, nefs_max,
                          chordal_error, min_size, line, line_params, line_field);
  if (status == status::ok && line.size() - 1 < nefs_max)
    status = refine_line<dim, F>(L, I, params, field_in, force_even, chordal_error,
                                 min_size, n, line, line_params, line_field);
  if (status == status::ok) L = L.sub_matrix(0, n, dim, L.cols() - n);
  return status;
}

template <int dim, class F>
int mesh_line_core(dense2D<double>& pos, index_vector const& indices, param_vector const& params,
                   F const& field_in, bool force_even, unsigned nefs_min, unsigned nefs_max,
                   double chordal_error, double min_size, index_vector& out_indices,
                   param_vector& out_params, F& out_field) {
  dense2D<double> L;
  int const status =
      mesh_line_local<dim, F>(pos, indices, params, field_in, force_even, nefs_min, nefs_max,
                              chordal_error, min_size, L, out_indices, out_params, out_field);
  if (status != status::ok) return status;
  return commit_line(pos, indices, L, out_indices) ? status::ok : out_of_memory;
}

}  // namespace

bool commit_line(dense2D<double>& pos, index_vector const& indices, dense2D<double> const& L,
                 index_vector& line) {
  std::size_t const dim = L.rows();
  std::size_t const n = indices.size();
  std::size_t const c0 = pos.cols();
  std::size_t const fresh = L.cols();
  bool const room =
      dim == 2 ? reserve_columns<2>(pos, c0 + fresh) : reserve_columns<3>(pos, c0 + fresh);
  if (!numbers_fit(c0, fresh) || !room || !pos.resize(dim, c0 + fresh)) return false;
  for (std::size_t j = 0; j < fresh; ++j)
    std::memcpy(pos.col(c0 + j), L.col(j), dim * sizeof(double));
  for (std::size_t i = 0; i < line.size(); ++i)
    line[i] = line[i] < n ? indices[line[i]] : static_cast<unsigned>(c0 + line[i] - n);
  return true;
}

// The named variants.

#define FILUM_LINE_VARIANTS(SUFFIX, DIM, FIELD)                                                    \
  int remesh_line_##SUFFIX(dense2D<double>& pos, index_vector const& indices,                      \
                           param_vector const& params, FIELD const& field, bool force_even,        \
                           unsigned nefs_min, unsigned nefs_max, double chordal_error,             \
                           double min_size, index_vector& out_indices, param_vector& out_params,   \
                           FIELD& out_field) {                                                     \
    return remesh_line<DIM, FIELD>(pos, indices, params, field, force_even, nefs_min, nefs_max,    \
                                   chordal_error, min_size, out_indices, out_params, out_field);   \
  }                                                                                                \
  int refine_line_##SUFFIX(                                                                        \
      dense2D<double>& pos, index_vector const& indices, param_vector const& params,               \
      FIELD const& field, bool force_even, double chordal_error, double min_size, unsigned c0,     \
      index_vector& out_indices, param_vector& out_params, FIELD& out_field) {                     \
    return refine_line<DIM, FIELD>(pos, indices, params, field, force_even, chordal_error,         \
                                   min_size, c0, out_indices, out_params, out_field);              \
  }                                                                                                \
  int mesh_line_local_##SUFFIX(dense2D<double> const& pos, index_vector const& indices,            \
                               param_vector const& params, FIELD const& field, bool force_even,    \
                               unsigned nefs_min, unsigned nefs_max, double chordal_error,         \
                               double min_size, dense2D<double>& L, index_vector& line,            \
                               param_vector& line_params, FIELD& line_field) {                     \
    return mesh_line_local<DIM, FIELD>(pos, indices, params, field, force_even, nefs_min,          \
                                       nefs_max, chordal_error, min_size, L, line, line_params,    \
                                       line_field);                                                \
  }                                                                                                \
  int mesh_line_core_##SUFFIX(dense2D<double>& pos, index_vector const& indices,                   \
                              param_vector const& params, FIELD const& field, bool force_even,     \
                              unsigned nefs_min, unsigned nefs_max, double chordal_error,          \
                              double min_size, index_vector& out_indices,                          \
                              param_vector& out_params, FIELD& out_field) {                        \
    return mesh_line_core<DIM, FIELD>(pos, indices, params, field, force_even, nefs_min, nefs_max, \
                                      chordal_error, min_size, out_indices, out_params,            \
                                      out_field);                                                  \
  }

FILUM_LINE_VARIANTS(iso2d, 2, sizes_t)
FILUM_LINE_VARIANTS(iso3d, 3, sizes_t)
FILUM_LINE_VARIANTS(aniso2d, 2, metrics_t)
FILUM_LINE_VARIANTS(aniso3d, 3, metrics_t)

#undef FILUM_LINE_VARIANTS

}  // namespace tavix::filum::detail
