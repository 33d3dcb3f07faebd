// Circular arcs of new nodes: a start point rotated about a centre (2D) or
// about an axis (3D), evenly spaced for a given count or graded between two
// end sizes measured along the arc.
#include <filum.h>

#include <cmath>
#include <limits>

#include "frame/detail/geometry.h"
#include "extrude/detail/extrude_line.h"
#include "extrude/detail/rotation_matrix.h"

namespace tavix::filum {
namespace {

using detail::extrusion_size_codes;
using V2 = vector_fixed<double, 2>;
using V3 = vector_fixed<double, 3>;
using Ids = dense1D<unsigned int, 8>;

// The centre or axis point and the angle or rotation vector take positions 3
// and 4, so the sizes are arguments 5 and 6.
constexpr extrusion_size_codes kRotateCodes{-3, -5, -6};


/// Length of the arc that turns S by `angle` about C.
double arc_length_2d(V2 const& S, V2 const& C, double angle) {
  V2 const d = detail::difference<2>(S, C);
  return std::abs(angle) * std::sqrt(d[0] * d[0] + d[1] * d[1]);
}

/// |W x d|: the total angle times the distance of the start S from the axis.
/// NaN, a path no rotation can follow, when the angle |W| itself exceeds
/// the largest double: no double holds it, so no turn is defined.
double arc_length_3d(V3 const& S, V3 const& C, V3 const& W) {
  double const m = std::fmax(std::fabs(W[0]), std::fmax(std::fabs(W[1]), std::fabs(W[2])));
  if (m > 1e150) {
    double const x = W[0] / m, y = W[1] / m, z = W[2] / m;
    if (std::isinf(m * std::sqrt(x * x + y * y + z * z)))
      return std::numeric_limits<double>::quiet_NaN();
  }
  V3 const d = detail::difference<3>(S, C);
  double const x = W[1] * d[2] - W[2] * d[1];
  double const y = W[2] * d[0] - W[0] * d[2];
  double const z = W[0] * d[1] - W[1] * d[0];
  return std::sqrt(x * x + y * y + z * z);
}

/// The checks of the sized point forms on the arc from P0, made before P0 is
/// appended.
int check_arc(double L, double h0, double h1, bool force_even) {
  unsigned nefs = 0;
  return detail::derive_element_count(L, h0, h1, force_even, kRotateCodes,
                                      detail::linear_size_law{}, nefs);
}

/// Appends the arc that turns node N0 by `angle` about C.
int extrude_rotate_core(dense2D<double>& pos, unsigned N0, V2 const& C, double angle,
                        double h0, double h1, unsigned nefs, bool force_even,
                        Ids& indices) {
  auto arc_length = [&](V2 const& S) { return arc_length_2d(S, C, angle); };
  // Equal steps by count come from a table of turns (none is built for
  // graded steps, which turn the start by each node's own angle).
  bool const graded = h0 > 0 && h1 > 0;
  auto make_nodes = [&](V2 const& S, unsigned n, auto fractions) {
    double f = 1;
    V2 const d = detail::half_if_overflowing<2>(S, C, f);
    V2 const Cf = detail::scaled_centre<2>(C, f);
    return [Cf, angle, graded, d, f, fractions, turns = detail::uniform_turns<2>(S, C, angle, graded ? 0 : n)](
               unsigned i) mutable {
      if (!graded) return turns(i);
      return detail::turned_2d(Cf, &d[0], fractions(i) * angle, f);
    };
  };
  return detail::extrude_line<2>(pos, N0, h0, h1, nefs, force_even, kRotateCodes,
                                 indices, arc_length, make_nodes);
}

/// Appends the arc that turns node N0 by |W| about the axis through C along W.
int extrude_rotate_core(dense2D<double>& pos, unsigned N0, V3 const& C, V3 const& W,
                        double h0, double h1, unsigned nefs, bool force_even,
                        Ids& indices) {
  auto arc_length = [&](V3 const& S) { return arc_length_3d(S, C, W); };
  bool const graded = h0 > 0 && h1 > 0;
  auto make_nodes = [&](V3 const& S, unsigned n, auto fractions) {
    double f = 1;
    V3 const d = detail::half_if_overflowing<3>(S, C, f);
    V3 const Cf = detail::scaled_centre<3>(C, f);
    return [Cf, &W, graded, d, f, fractions, turns = detail::uniform_turns<3>(S, C, W, graded ? 0 : n)](
               unsigned i) mutable {
      if (!graded) return turns(i);
      return detail::turned_3d(Cf, detail::partial_rotation(W, fractions(i)), &d[0], f);
    };
  };
  return detail::extrude_line<3>(pos, N0, h0, h1, nefs, force_even, kRotateCodes,
                                 indices, arc_length, make_nodes);
}

}  // namespace

int extrude_rotate(dense2D<double>& pos, V2 const& P0, V2 const& C, double angle,
                   unsigned int nefs, Ids& indices) {
  if (nefs == 0) return status::ok;
  return detail::extrude_from_point<2>(
      pos, P0, nefs,
      [&](unsigned c) { return extrude_rotate_core(pos, c, C, angle, 0, 0, nefs, false, indices); },
      [&] { return detail::check_path_length(arc_length_2d(P0, C, angle), kRotateCodes); });
}

int extrude_rotate(dense2D<double>& pos, V2 const& P0, V2 const& C, double angle,
                   double h0, double h1, bool force_even, Ids& indices) {
  return detail::extrude_from_point<2>(
      pos, P0, 0,
      [&](unsigned c) {
        return extrude_rotate_core(pos, c, C, angle, h0, h1, 0, force_even, indices);
      },
      [&] { return check_arc(arc_length_2d(P0, C, angle), h0, h1, force_even); });
}

int extrude_rotate(dense2D<double>& pos, V3 const& P0, V3 const& C, V3 const& W,
                   unsigned int nefs, Ids& indices) {
  if (nefs == 0) return status::ok;
  return detail::extrude_from_point<3>(
      pos, P0, nefs,
      [&](unsigned c) { return extrude_rotate_core(pos, c, C, W, 0, 0, nefs, false, indices); },
      [&] { return detail::check_path_length(arc_length_3d(P0, C, W), kRotateCodes); });
}

int extrude_rotate(dense2D<double>& pos, V3 const& P0, V3 const& C, V3 const& W,
                   double h0, double h1, bool force_even, Ids& indices) {
  return detail::extrude_from_point<3>(
      pos, P0, 0,
      [&](unsigned c) {
        return extrude_rotate_core(pos, c, C, W, h0, h1, 0, force_even, indices);
      },
      [&] { return check_arc(arc_length_3d(P0, C, W), h0, h1, force_even); });
}

int extrude_rotate(dense2D<double>& pos, unsigned int N0, V2 const& C, double angle,
                   unsigned int nefs, Ids& indices) {
  if (nefs == 0) return status::ok;
  return extrude_rotate_core(pos, N0, C, angle, 0, 0, nefs, false, indices);
}

int extrude_rotate(dense2D<double>& pos, unsigned int N0, V2 const& C, double angle,
                   double h0, double h1, bool force_even, Ids& indices) {
  return extrude_rotate_core(pos, N0, C, angle, h0, h1, 0, force_even, indices);
}

int extrude_rotate(dense2D<double>& pos, unsigned int N0, V3 const& C, V3 const& W,
                   unsigned int nefs, Ids& indices) {
  // Unlike the other count forms, a count of 0 is rejected here (argument 5).
  if (nefs == 0) return status::bad_argument(5);
  return extrude_rotate_core(pos, N0, C, W, 0, 0, nefs, false, indices);
}

int extrude_rotate(dense2D<double>& pos, unsigned int N0, V3 const& C, V3 const& W,
                   double h0, double h1, bool force_even, Ids& indices) {
  return extrude_rotate_core(pos, N0, C, W, h0, h1, 0, force_even, indices);
}

}  // namespace tavix::filum
