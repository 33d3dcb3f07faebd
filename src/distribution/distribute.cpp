// The exported law functions: the abscissae along a length, and the
// straight segment and circular arc meshed under a law.
#include <filum_laws.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>

#include "distribution/detail/distribution_law.h"
#include "extrude/detail/extrude_line.h"
#include "frame/status.h"
#include "kernel/check.h"
#include "kernel/distribution.h"
#include "kernel/index_fit.h"

namespace tavix::filum {
namespace {

constexpr double kTwoPi = 6.283185307179586;

bool finite_point(double const* p, int dim) {
  for (int k = 0; k < dim; ++k)
    if (!std::isfinite(p[k])) return false;
  return true;
}

// The law solved on `length` and its abscissae in `x` (resized).
int solve_and_fill(distribution_law const& law, double length, detail::solved_distribution& solved,
                   dense1D<double, 8>& x) {
  int const st = detail::solve_distribution(law, length, solved);
  if (st != status::ok) return st;
  return detail::fill_distinct(solved, length, x);
}

// Appends the line of the solved law from the point `start` through the
// extrusions' node loop, the law entering it as its tabulated abscissae:
// `start` becomes node c (the column count on entry), the nodes c+1 ..
// c+cells follow at point_at(t) for the fractions t of the length that the
// law gives. A closed line then gives back its last node, which lies on its
// start, and ends on node c instead.
template <int dim, class PointAt>
int append_law_line(dense2D<double>& pos, vector_fixed<double, dim> const& start,
                    detail::solved_distribution const& solved, dense1D<double, 8> const& x,
                    double length, bool closed, dense1D<unsigned int, 8>& indices,
                    law_report& report, PointAt point_at) {
  unsigned const cells = static_cast<unsigned>(solved.cells());
  law_report const measured = detail::report_distribution(solved, x.data());
  detail::tabulated_law const law{x.data(), cells, length};
  // The codes are never returned: the count is given, so no size is read.
  detail::extrusion_size_codes const codes{-3, -3, -3};
  auto path_length = [length](vector_fixed<double, dim> const&) { return length; };
  auto make_nodes = [&point_at](vector_fixed<double, dim> const&, unsigned, auto fractions) {
    return [&point_at, fractions](unsigned i) mutable { return point_at(fractions(i)); };
  };
  std::size_t const entry = indices.size();
  int const st = detail::extrude_from_point<dim>(
      pos, start, cells,
      [&](unsigned c) {
        return detail::extrude_line<dim>(pos, c, measured.first, measured.last, cells, false,
                                         codes, indices, path_length, make_nodes, law);
      },
      [] { return status::ok; });
  if (st != status::ok) return st;
  if (closed) {
    FILUM_ENSURE(pos.resize(dim, pos.cols() - 1));
    indices[indices.size() - 1] = indices[entry];
  }
  report = measured;
  return status::ok;
}

template <int dim>
int segment(dense2D<double>& pos, vector_fixed<double, dim> const& a,
            vector_fixed<double, dim> const& b, distribution_law const& law,
            dense1D<unsigned int, 8>& indices, law_report& report) {
  if (!pos.empty() && pos.rows() != static_cast<std::size_t>(dim)) return status::bad_argument(1);
  if (!finite_point(&a[0], dim)) return status::bad_argument(2);
  vector_fixed<double, dim> d;
  double s = 0;
  for (int k = 0; k < dim; ++k) {
    d[k] = b[k] - a[k];
    s += d[k] * d[k];
  }
  double const length = std::sqrt(s);
  if (!finite_point(&b[0], dim) || !(length > 0 && length <= DBL_MAX))
    return status::bad_argument(3);
  detail::solved_distribution solved;
  dense1D<double, 8> x;
  int const st = solve_and_fill(law, length, solved, x);
  if (st != status::ok) return st;
  // Every node is written straight from its abscissa: on a segment the
  // tabulated law of the extrusions' loop would only interpolate the same
  // table, at twice the cost. Nodes past the middle are placed from b, so
  // that the small cells of a law clustered at the far end keep their
  // precision; the ends are a and b themselves.
  std::size_t const cells = static_cast<std::size_t>(solved.cells());
  std::size_t const c = pos.cols();
  if (!detail::fits_unsigned_indices(c, cells + 1) || !pos.reserve(dim, c + cells + 1) ||
      !indices.reserve(indices.size() + cells + 1))
    return status::out_of_memory;
  std::size_t const first = indices.size();
  FILUM_ENSURE(pos.resize(dim, c + cells + 1));
  FILUM_ENSURE(indices.resize_for_overwrite(first + cells + 1));
  double const* xs = x.data();
  double const inverse = 1 / length;
  double* p = pos.col(c);
  std::size_t const ld = pos.ld();
  unsigned* const ids = indices.data() + first;
  // The abscissae grow, so the nodes up to the middle come first: two loops
  // without a branch.
  std::size_t const middle = static_cast<std::size_t>(
      std::partition_point(xs, xs + cells + 1, [length](double v) { return 2 * v <= length; }) -
      xs);
  for (std::size_t i = 0; i < middle; ++i) {
    double const t = xs[i] * inverse;
    for (int k = 0; k < dim; ++k) p[i * ld + k] = a[k] + t * d[k];
  }
  for (std::size_t i = middle; i <= cells; ++i) {
    double const t = (length - xs[i]) * inverse;
    for (int k = 0; k < dim; ++k) p[i * ld + k] = b[k] - t * d[k];
  }
  for (std::size_t i = 0; i <= cells; ++i) ids[i] = static_cast<unsigned>(c + i);
  report = detail::report_distribution(solved, xs);
  return status::ok;
}

// The circle of an arc: centre, radius vector to the start, its partner a
// quarter turn ahead, and the radius.
template <int dim>
struct circle {
  vector_fixed<double, dim> centre, radial, tangential;
  double radius;
};

template <int dim>
int arc(dense2D<double>& pos, circle<dim> const& c, vector_fixed<double, dim> const& start,
        double angle, distribution_law const& law, dense1D<unsigned int, 8>& indices,
        law_report& report) {
  double const length = std::fabs(angle) * c.radius;
  if (!(length > 0 && length <= DBL_MAX)) return status::bad_argument(3);
  detail::solved_distribution solved;
  dense1D<double, 8> x;
  int const st = solve_and_fill(law, length, solved, x);
  if (st != status::ok) return st;
  bool const closed = std::fabs(angle) == kTwoPi;
  return append_law_line<dim>(pos, start, solved, x, length, closed, indices, report,
                              [&](double t) {
                                double const phi = angle * t;
                                double const cs = std::cos(phi), sn = std::sin(phi);
                                vector_fixed<double, dim> p;
                                for (int k = 0; k < dim; ++k)
                                  p[k] = c.centre[k] + cs * c.radial[k] + sn * c.tangential[k];
                                return p;
                              });
}

bool usable_angle(double angle) { return angle != 0 && std::fabs(angle) <= kTwoPi; }

}  // namespace

char const* law_field(int status) {
  switch (status) {
    case law_bad_first:
      return "first";
    case law_bad_last:
      return "last";
    case law_bad_ratio:
      return "ratio";
    case law_bad_max_size:
      return "max_size";
    case law_bad_count:
      return "count";
    case law_bad_size:
      return "size";
    case law_bad_coefficient:
      return "coefficient";
    case law_conflict:
    case law_too_many_cells:
      return "law";
    default:
      return nullptr;
  }
}

int distribute(double length, distribution_law const& law, dense1D<double, 8>& abscissae,
               law_report& report) {
  if (!(length > 0 && length <= DBL_MAX)) return status::bad_argument(1);
  detail::solved_distribution solved;
  dense1D<double, 8> x;
  int const st = solve_and_fill(law, length, solved, x);
  if (st != status::ok) return st;
  // Filled aside and checked first, so that a refusal leaves the caller's
  // abscissae, storage included, as they were.
  std::size_t const first = abscissae.size();
  if (!abscissae.reserve(first + x.size())) return status::out_of_memory;
  FILUM_ENSURE(abscissae.resize(first + x.size()));
  std::copy(x.begin(), x.end(), abscissae.data() + first);
  report = detail::report_distribution(solved, x.data());
  return status::ok;
}

int mesh_segment(dense2D<double>& pos, vector_fixed<double, 2> const& a,
                 vector_fixed<double, 2> const& b, distribution_law const& law,
                 dense1D<unsigned int, 8>& indices, law_report& report) {
  return segment<2>(pos, a, b, law, indices, report);
}

int mesh_segment(dense2D<double>& pos, vector_fixed<double, 3> const& a,
                 vector_fixed<double, 3> const& b, distribution_law const& law,
                 dense1D<unsigned int, 8>& indices, law_report& report) {
  return segment<3>(pos, a, b, law, indices, report);
}

int mesh_arc(dense2D<double>& pos, vector_fixed<double, 2> const& center,
             vector_fixed<double, 2> const& start, double angle, distribution_law const& law,
             dense1D<unsigned int, 8>& indices, law_report& report) {
  if (!pos.empty() && pos.rows() != 2) return status::bad_argument(1);
  if (!finite_point(&center[0], 2)) return status::bad_argument(2);
  circle<2> c;
  for (int k = 0; k < 2; ++k) {
    c.centre[k] = center[k];
    c.radial[k] = start[k] - center[k];
  }
  c.tangential[0] = -c.radial[1];
  c.tangential[1] = c.radial[0];
  c.radius = std::hypot(c.radial[0], c.radial[1]);
  if (!finite_point(&start[0], 2) || !(c.radius > 0 && c.radius <= DBL_MAX))
    return status::bad_argument(3);
  if (!usable_angle(angle)) return status::bad_argument(4);
  return arc<2>(pos, c, start, angle, law, indices, report);
}

int mesh_arc(dense2D<double>& pos, vector_fixed<double, 3> const& center,
             vector_fixed<double, 3> const& start, double angle,
             vector_fixed<double, 3> const& axis, distribution_law const& law,
             dense1D<unsigned int, 8>& indices, law_report& report) {
  if (!pos.empty() && pos.rows() != 3) return status::bad_argument(1);
  if (!finite_point(&center[0], 3)) return status::bad_argument(2);
  double const axis_length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  bool const axis_ok = finite_point(&axis[0], 3) && axis_length > 0 && axis_length <= DBL_MAX;
  double k[3] = {0, 0, 0};
  if (axis_ok)
    for (int i = 0; i < 3; ++i) k[i] = axis[i] / axis_length;
  // The circle's centre is the foot of the start on the axis line.
  double v[3];
  for (int i = 0; i < 3; ++i) v[i] = start[i] - center[i];
  double const along = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
  circle<3> c;
  for (int i = 0; i < 3; ++i) {
    c.centre[i] = center[i] + along * k[i];
    c.radial[i] = v[i] - along * k[i];
  }
  c.tangential[0] = k[1] * c.radial[2] - k[2] * c.radial[1];
  c.tangential[1] = k[2] * c.radial[0] - k[0] * c.radial[2];
  c.tangential[2] = k[0] * c.radial[1] - k[1] * c.radial[0];
  c.radius = std::sqrt(c.radial[0] * c.radial[0] + c.radial[1] * c.radial[1] +
                       c.radial[2] * c.radial[2]);
  bool const start_ok = finite_point(&start[0], 3);
  if (!start_ok || (axis_ok && !(c.radius > 0 && c.radius <= DBL_MAX)))
    return status::bad_argument(3);
  if (!usable_angle(angle)) return status::bad_argument(4);
  if (!axis_ok) return status::bad_argument(5);
  return arc<3>(pos, c, start, angle, law, indices, report);
}

}  // namespace tavix::filum
