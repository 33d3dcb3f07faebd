// The node placement core, one template over the dimension, the kind of size
// field and the distribution law, instantiated below for what the meshers use.
#include "line/detail/placement.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "frame/detail/append_node.h"
#include "frame/detail/geometry.h"
#include "kernel/check.h"
#include "kernel/distribution.h"
#include "kernel/element_count.h"
#include "kernel/equal_steps.h"
#include "kernel/geometry.h"
#include "kernel/size_laws.h"
#include "kernel/metric_pair.h"

namespace tavix::filum::detail {
namespace {

// One size per chain position; between two positions the size follows the
// linear law, so the size of a new node is linear in its geometric fraction.
template <int dim, class Law>
class iso_field {
 public:
  using output = dense1D<double, 8>;

  iso_field(dense1D<double, 8> const& sizes, Law const& law) : sizes_(sizes), law_(law) {}

  double segment_length(double const* a, double const* b, std::size_t k) const {
    return law_.elements(distance<dim>(a, b), sizes_[k], sizes_[k + 1]);
  }
  double position(double const* /*a*/, double const* /*b*/, double x, std::size_t s) const {
    return law_.fraction(x, sizes_[s], sizes_[s + 1]);
  }
  bool enter_segment(std::size_t /*s*/) { return true; }
  static void clear(output& out) { out.clear(); }
  static bool reserve(output& out, std::size_t count) { return out.reserve(count); }
  bool append(output& out, std::size_t s, double w) const {
    return out.push_back(law_.size(sizes_[s], sizes_[s + 1], w));
  }

 private:
  dense1D<double, 8> const& sizes_;
  Law const& law_;
};

// One metric per chain position, as a packed column. Along a segment the
// size in the segment's direction follows the linear law; the metric of a
// new node comes from the interpolation prepared once per segment.
template <int dim, class Law>
class aniso_field {
 public:
  using output = dense2D<double>;
  static constexpr std::size_t packed = packed_size<dim>;

  aniso_field(dense2D<double> const& metrics, Law const& law) : metrics_(metrics), law_(law) {}

  double segment_length(double const* a, double const* b, std::size_t k) const {
    double u[dim];
    for (int i = 0; i < dim; ++i) u[i] = b[i] - a[i];
    double const q0 = metric_form<dim>(u, metrics_.col(k));
    double const q1 = metric_form<dim>(u, metrics_.col(k + 1));
    // The law reads a form that is not a positive number as "prescribes
    // nothing" and measures 0; a form that is NaN or overflowed is a length
    // that cannot be measured (as an isotropic one would be), not a free
    // segment: the total then has no count.
    if (std::isnan(q0) || std::isnan(q1)) return q0 + q1;
    if (q0 > 0 && q1 > 0 && (std::isinf(q0) || std::isinf(q1)))
      return std::numeric_limits<double>::infinity();
    return laws::edge_metric_length(q0, q1, law_);
  }
  double position(double const* a, double const* b, double x, std::size_t s) const {
    double u[dim];
    for (int i = 0; i < dim; ++i) u[i] = b[i] - a[i];
    return laws::metric_fraction(x, metric_form<dim>(u, metrics_.col(s)),
                                 metric_form<dim>(u, metrics_.col(s + 1)), law_);
  }
  bool enter_segment(std::size_t s) {
    return prepare_metric_pair<dim>(pair_, metrics_.col(s), metrics_.col(s + 1));
  }
  static void clear(output& out) { out.clear(); }
  static bool reserve(output& out, std::size_t count) { return out.reserve(packed, count); }
  bool append(output& out, std::size_t /*s*/, double w) const {
    std::size_t const c = out.cols();
    if (!out.resize(packed, c + 1)) return false;
    // A prepared pair has valid eigenvalues, so the interpolation succeeds.
    FILUM_ENSURE(interpolate_metric_pair<dim>(pair_, w, out.col(c)));
    return true;
  }

 private:
  dense2D<double> const& metrics_;
  Law const& law_;
  metric_pair<dim> pair_{};
};

/// The parameter at the fraction w of a segment from parameter p0 to p1,
/// kept within [p0, p1]: p0 + (p1 - p0) w may round past p1 at w = 1 (far
/// apart parameters next to a tiny size), and a node beyond its segment's
/// end would make the line's parameters step down.
double segment_param(double p0, double p1, double w) {
  double const u = p0 + (p1 - p0) * w;
  if (u > p1) return p1;
  return u < p0 ? p0 : u;
}

template <int dim, class Field>
double place_at_equal_steps(dense2D<double> const& pos, dense1D<unsigned int, 8> const& indices,
                            dense1D<double, 8> const& params, Field& field, bool force_even,
                            unsigned nefs_min, unsigned nefs_max, dense2D<double>& new_pos,
                            typename Field::output& new_field, dense1D<double, 8>& new_params,
                            int& status, dense1D<double, 8>& cum) {
  new_pos.clear();
  Field::clear(new_field);
  new_params.clear();
  auto fail = [&](int code) {
    new_pos.clear();
    Field::clear(new_field);
    new_params.clear();
    status = code;
    return 0.0;
  };

  std::size_t const n = indices.size();
  if (!cum.resize_for_overwrite(n)) return fail(placement_no_storage);
  cum[0] = 0;
  double total = 0;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    total += field.segment_length(pos.col(indices[k]), pos.col(indices[k + 1]), k);
    cum[k + 1] = total;
  }

  std::uint64_t const ne = representable_element_count(total, force_even, nefs_min, nefs_max);
  if (ne == 0) return fail(placement_no_storage);
  status = placement_ok;
  if (ne == 1) return total;

  std::size_t const m = static_cast<std::size_t>(ne - 1);
  if (!new_pos.reserve(dim, m) || !Field::reserve(new_field, m) ||
      (!params.empty() && !new_params.reserve(m)))
    return fail(placement_no_storage);

  // The room is reserved: new_pos takes its final shape at once and the loop
  // writes its columns, with no growth check per node.
  FILUM_ENSURE(new_pos.resize(dim, m));
  std::size_t entered = static_cast<std::size_t>(-1);
  int code = placement_ok;
  bool const placed = for_each_equal_step(
      cum.data(), n, ne, [&](std::uint64_t j, std::size_t s, double x) {
        double const* a = pos.col(indices[s]);
        double const* b = pos.col(indices[s + 1]);
        double const w = field.position(a, b, x, s);
        // The interpolation of a segment's metrics is prepared once, when
        // the first node falls in it.
        if (s != entered && !field.enter_segment(s)) {
          code = placement_bad_metric_pair;
          return false;
        }
        entered = s;
        point_at_fraction<dim>(a, b, w, new_pos.col(static_cast<std::size_t>(j - 1)));
        if (!field.append(new_field, s, w) ||
            (!params.empty() &&
             !new_params.push_back(segment_param(params[s], params[s + 1], w)))) {
          code = placement_no_storage;
          return false;
        }
        return true;
      });
  if (!placed) return fail(code);
  return total;
}

/// The placement on the chain's own field (sizes or metrics) under `law`.
template <int dim, class Field, class Law>
double place_on_field(dense2D<double> const& pos, dense1D<unsigned int, 8> const& indices,
                      dense1D<double, 8> const& params, Field const& field, bool force_even,
                      unsigned nefs_min, unsigned nefs_max, dense2D<double>& new_pos,
                      Field& new_field, dense1D<double, 8>& new_params, int& status,
                      dense1D<double, 8>& cum, Law const& law) {
  using field_on_chain = std::conditional_t<std::is_same_v<Field, dense1D<double, 8>>,
                                            iso_field<dim, Law>, aniso_field<dim, Law>>;
  field_on_chain on_chain(field, law);
  return place_at_equal_steps<dim>(pos, indices, params, on_chain, force_even, nefs_min, nefs_max,
                                   new_pos, new_field, new_params, status, cum);
}

}  // namespace

template <int dim, class Field, class Law>
double place_line_nodes(dense2D<double> const& pos, dense1D<unsigned int, 8> const& indices,
                        dense1D<double, 8> const& params, Field const& field, bool force_even,
                        unsigned nefs_min, unsigned nefs_max, dense2D<double>& new_pos,
                        Field& new_field, dense1D<double, 8>& new_params, int& status,
                        Law const& law) {
  dense1D<double, 8> cum;
  return place_on_field<dim>(pos, indices, params, field, force_even, nefs_min, nefs_max, new_pos,
                             new_field, new_params, status, cum, law);
}

template <int dim, class Field>
double place_line_nodes_reusing(dense2D<double> const& pos, dense1D<unsigned int, 8> const& indices,
                                dense1D<double, 8> const& params, Field const& field,
                                bool force_even, unsigned nefs_min, unsigned nefs_max,
                                dense2D<double>& new_pos, Field& new_field,
                                dense1D<double, 8>& new_params, int& status,
                                dense1D<double, 8>& cumulative) {
  return place_on_field<dim>(pos, indices, params, field, force_even, nefs_min, nefs_max, new_pos,
                             new_field, new_params, status, cumulative, linear_size_law{});
}

using sizes = dense1D<double, 8>;
using metrics = dense2D<double>;
template decltype(place_line_nodes<2, sizes, linear_size_law>)
    place_line_nodes<2, sizes, linear_size_law>;
template decltype(place_line_nodes<3, sizes, linear_size_law>)
    place_line_nodes<3, sizes, linear_size_law>;
template decltype(place_line_nodes<2, metrics, linear_size_law>)
    place_line_nodes<2, metrics, linear_size_law>;
template decltype(place_line_nodes<3, metrics, linear_size_law>)
    place_line_nodes<3, metrics, linear_size_law>;

template decltype(place_line_nodes_reusing<2, sizes>) place_line_nodes_reusing<2, sizes>;
template decltype(place_line_nodes_reusing<3, sizes>) place_line_nodes_reusing<3, sizes>;
template decltype(place_line_nodes_reusing<2, metrics>) place_line_nodes_reusing<2, metrics>;
template decltype(place_line_nodes_reusing<3, metrics>) place_line_nodes_reusing<3, metrics>;

}  // namespace tavix::filum::detail
