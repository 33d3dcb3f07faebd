// Straight lines of new nodes from a start point along a translation vector,
// evenly spaced for a given count or graded between two end sizes.
#include <filum.h>

#include <cmath>

#include "extrude/detail/extrude_line.h"

namespace tavix::filum {
namespace {

using detail::extrusion_size_codes;

// Positions of V (3), h0 (4) and h1 (5) in the sized signatures.
constexpr extrusion_size_codes kTranslateCodes{-3, -4, -5};

// Takes the square root of the summed squares, so V = (3, 4) gives 5. The start point plays no
// part, which lets the point forms check the path before a start node exists.
template <int dim>
double euclidean_length(vector_fixed<double, dim> const& V) {
  double s = 0;
  for (int k = 0; k < dim; ++k) s += V[k] * V[k];
  return std::sqrt(s);
}

/// Appends the line from node N0 to N0 + V: `nefs` elements, or the count
/// derived from h0 and h1 when `nefs` is 0.
template <int dim>
int extrude_translate_core(dense2D<double>& pos, unsigned N0,
                           vector_fixed<double, dim> const& V, double h0, double h1,
                           unsigned nefs, bool force_even,
                           dense1D<unsigned int, 8>& indices) {
  double const L = euclidean_length<dim>(V);
  // A translation moves any start point equally far, so the length is worked out once and the
  // start argument is ignored. The rotating counterpart needs it, because an arc grows with the
  // distance of its start from the centre.
  auto length = [L](vector_fixed<double, dim> const&) { return L; };
  // The element count is left unnamed because each position follows from its fraction alone.
  auto make_nodes = [&V](vector_fixed<double, dim> const& S, unsigned,
                         auto fractions) {
    // S is copied because this closure outlives the call that received it, while V belongs to the
    // caller of the core and is held by reference. `mutable` lets the copied `fractions` change
    // its own state between calls.
    return [&V, S, fractions](unsigned i) mutable {
      double const t = fractions(i);
      vector_fixed<double, dim> P;
      // With S = (1, 2), V = (4, 0) and t = 0.25 the node lands on (2, 2). Working from S rather
      // than from the previous node keeps rounding errors from adding up along the line.
      for (int k = 0; k < dim; ++k) P[k] = S[k] + t * V[k];
      return P;
    };
  };
  return detail::extrude_line<dim>(pos, N0, h0, h1, nefs, force_even, kTranslateCodes,
                                   indices, length, make_nodes);
}

template <int dim>
int translate_point_count(dense2D<double>& pos, vector_fixed<double, dim> const& P0,
                          vector_fixed<double, dim> const& V, unsigned nefs,
                          dense1D<unsigned int, 8>& indices) {
  // A count of 0 leaves before P0 is appended. Passed on, it would ask the core to derive a count
  // from the sizes, which are both 0 in this form.
  if (nefs == 0) return status::ok;
  return detail::extrude_from_point<dim>(
      pos, P0, nefs,
      [&](unsigned c) { return extrude_translate_core<dim>(pos, c, V, 0, 0, nefs, false, indices); },
      [&] { return detail::check_path_length(euclidean_length<dim>(V), kTranslateCodes); });
}

template <int dim>
int translate_point_sizes(dense2D<double>& pos, vector_fixed<double, dim> const& P0,
                          vector_fixed<double, dim> const& V, double h0, double h1,
                          bool force_even, dense1D<unsigned int, 8>& indices) {
  // Runs the count derivation on the length of V and the given sizes but keeps only its status;
  // the local `nefs` is dropped, and the core, called with a count of 0, derives it again.
  auto check_path = [&] {
    unsigned nefs = 0;
    return detail::derive_element_count(euclidean_length<dim>(V), h0, h1, force_even,
                                        kTranslateCodes, detail::linear_size_law{}, nefs);
  };
  return detail::extrude_from_point<dim>(
      pos, P0, 0,
      [&](unsigned c) {
        return extrude_translate_core<dim>(pos, c, V, h0, h1, 0, force_even, indices);
      },
      check_path);
}

template <int dim>
int translate_node_count(dense2D<double>& pos, unsigned N0,
                         vector_fixed<double, dim> const& V, unsigned nefs,
                         dense1D<unsigned int, 8>& indices) {
  // Same early exit as in the point form: to the core, 0 means a count still to be derived, not an
  // empty line.
  if (nefs == 0) return status::ok;
  return extrude_translate_core<dim>(pos, N0, V, 0, 0, nefs, false, indices);
}

}  // namespace

// V is the third argument here as in the sized forms, so one set of codes can report a refused
// path for both.
int extrude_translate(dense2D<double>& pos, vector_fixed<double, 2> const& P0,
                      vector_fixed<double, 2> const& V, unsigned int nefs,
                      dense1D<unsigned int, 8>& indices) {
  return translate_point_count<2>(pos, P0, V, nefs, indices);
}

int extrude_translate(dense2D<double>& pos, vector_fixed<double, 2> const& P0,
                      vector_fixed<double, 2> const& V, double h0, double h1,
                      bool force_even, dense1D<unsigned int, 8>& indices) {
  return translate_point_sizes<2>(pos, P0, V, h0, h1, force_even, indices);
}

int extrude_translate(dense2D<double>& pos, vector_fixed<double, 3> const& P0,
                      vector_fixed<double, 3> const& V, unsigned int nefs,
                      dense1D<unsigned int, 8>& indices) {
  return translate_point_count<3>(pos, P0, V, nefs, indices);
}

int extrude_translate(dense2D<double>& pos, vector_fixed<double, 3> const& P0,
                      vector_fixed<double, 3> const& V, double h0, double h1,
                      bool force_even, dense1D<unsigned int, 8>& indices) {
  return translate_point_sizes<3>(pos, P0, V, h0, h1, force_even, indices);
}

int extrude_translate(dense2D<double>& pos, unsigned int N0,
                      vector_fixed<double, 2> const& V, unsigned int nefs,
                      dense1D<unsigned int, 8>& indices) {
  return translate_node_count<2>(pos, N0, V, nefs, indices);
}

int extrude_translate(dense2D<double>& pos, unsigned int N0,
                      vector_fixed<double, 2> const& V, double h0, double h1,
                      bool force_even, dense1D<unsigned int, 8>& indices) {
  // The start node already exists, so nothing has to be checked ahead of appending it and the core
  // is called directly.
  return extrude_translate_core<2>(pos, N0, V, h0, h1, 0, force_even, indices);
}

int extrude_translate(dense2D<double>& pos, unsigned int N0,
                      vector_fixed<double, 3> const& V, unsigned int nefs,
                      dense1D<unsigned int, 8>& indices) {
  return translate_node_count<3>(pos, N0, V, nefs, indices);
}

int extrude_translate(dense2D<double>& pos, unsigned int N0,
                      vector_fixed<double, 3> const& V, double h0, double h1,
                      bool force_even, dense1D<unsigned int, 8>& indices) {
  return extrude_translate_core<3>(pos, N0, V, h0, h1, 0, force_even, indices);
}

}  // namespace tavix::filum
