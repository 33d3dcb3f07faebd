// The exported law functions: the abscissae along a length, and the
// straight segment and circular arc meshed under a law.
#include <filum_laws.h>

#include <cfloat>
#include <cmath>
#include <cstddef>

#include "distribution/detail/distribution_law.h"
#include "extrude/detail/index_range.h"
#include "frame/status.h"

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
  if (!x.resize(static_cast<std::size_t>(solved.cells() + 1))) return status::out_of_memory;
  detail::fill_distribution(solved, length, x.data());
  return status::ok;
}

// Appends `nodes` new columns to pos (dim rows) and the indices of the line
// to `indices`: the new columns in order, then the first new column again
// when the line is closed. Writes node k through point(k, column).
template <int dim, class Point>
int append_line(dense2D<double>& pos, std::size_t nodes, bool closed,
                dense1D<unsigned int, 8>& indices, Point point) {
  std::size_t const c = pos.cols();
  if (!detail::fits_unsigned_indices(c, nodes)) return status::out_of_memory;
  std::size_t const entries = nodes + (closed ? 1 : 0);
  if (!pos.reserve(dim, c + nodes) || !indices.reserve(indices.size() + entries))
    return status::out_of_memory;
  std::size_t const first = indices.size();
  (void)pos.resize(dim, c + nodes);
  (void)indices.resize(first + entries);
  unsigned* const ids = indices.data() + first;
  for (std::size_t k = 0; k < nodes; ++k) {
    point(k, pos.col(c + k));
    ids[k] = static_cast<unsigned>(c + k);
  }
  if (closed) ids[nodes] = static_cast<unsigned>(c);
  return status::ok;
}

template <int dim>
int segment(dense2D<double>& pos, vector_fixed<double, dim> const& a,
            vector_fixed<double, dim> const& b, distribution_law const& law,
            dense1D<unsigned int, 8>& indices, law_report& report) {
  if (!pos.empty() && pos.rows() != static_cast<std::size_t>(dim)) return status::bad_argument(1);
  if (!finite_point(&a[0], dim)) return status::bad_argument(2);
  double d[dim];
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
  std::size_t const cells = static_cast<std::size_t>(solved.cells());
  double const* xs = x.data();
  int const put = append_line<dim>(pos, cells + 1, false, indices, [&](std::size_t i, double* p) {
    // Nodes past the middle are placed from b, so that the small cells of a
    // law clustered at the far end keep their precision; the ends are a and
    // b themselves.
    if (i == cells) {
      for (int k = 0; k < dim; ++k) p[k] = b[k];
    } else if (xs[i] <= length / 2) {
      double const f = xs[i] / length;
      for (int k = 0; k < dim; ++k) p[k] = a[k] + f * d[k];
    } else {
      double const f = (length - xs[i]) / length;
      for (int k = 0; k < dim; ++k) p[k] = b[k] - f * d[k];
    }
  });
  if (put != status::ok) return put;
  report = detail::report_distribution(solved, xs);
  return status::ok;
}

// The circle of an arc: centre, radius vector to the start, its partner a
// quarter turn ahead, and the radius.
template <int dim>
struct circle {
  double centre[dim];
  double radial[dim];
  double tangential[dim];
  double radius;
};

template <int dim>
int arc(dense2D<double>& pos, circle<dim> const& c, double angle, distribution_law const& law,
        dense1D<unsigned int, 8>& indices, law_report& report) {
  double const length = std::fabs(angle) * c.radius;
  if (!(length > 0 && length <= DBL_MAX)) return status::bad_argument(3);
  detail::solved_distribution solved;
  dense1D<double, 8> x;
  int const st = solve_and_fill(law, length, solved, x);
  if (st != status::ok) return st;
  std::size_t const cells = static_cast<std::size_t>(solved.cells());
  bool const closed = std::fabs(angle) == kTwoPi;
  double const* xs = x.data();
  // Node i at the angle (x_i / L) angle; the start is the start point itself.
  int const put = append_line<dim>(pos, closed ? cells : cells + 1, closed, indices,
                                   [&](std::size_t i, double* p) {
                                     double const phi = angle * (xs[i] / length);
                                     double const cs = i == 0 ? 1 : std::cos(phi);
                                     double const sn = i == 0 ? 0 : std::sin(phi);
                                     for (int k = 0; k < dim; ++k)
                                       p[k] = c.centre[k] + cs * c.radial[k] + sn * c.tangential[k];
                                   });
  if (put != status::ok) return put;
  report = detail::report_distribution(solved, xs);
  return status::ok;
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
  int const st = detail::solve_distribution(law, length, solved);
  if (st != status::ok) return st;
  std::size_t const first = abscissae.size();
  std::size_t const nodes = static_cast<std::size_t>(solved.cells() + 1);
  if (!abscissae.reserve(first + nodes)) return status::out_of_memory;
  (void)abscissae.resize(first + nodes);
  double* const x = abscissae.data() + first;
  detail::fill_distribution(solved, length, x);
  report = detail::report_distribution(solved, x);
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
  return arc<2>(pos, c, angle, law, indices, report);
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
  return arc<3>(pos, c, angle, law, indices, report);
}

}  // namespace tavix::filum
