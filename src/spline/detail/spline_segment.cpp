// The spline segment rule and the operations on one segment: evaluation,
// arc length, curvature and the chordal size of a curvature.
#include "spline/detail/spline_segment.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace tavix::filum::detail {

namespace {

// Scales T to the chord's length and keeps its direction: T = (6, 8) with L2 = 25 gives f =
// sqrt(25 / 100) = 0.5 and T = (3, 4). T must not be zero; the callers ensure it by first
// requiring a dot product with the chord above eps, which is at least 0.
template <int dim>
void rescale_to_chord(vector_fixed<double, dim>& T, double L2) {
  double const f = std::sqrt(L2 / dot(T, T));
  for (int i = 0; i < dim; ++i) T[i] *= f;
}

/// P'(t) = ((3 C3) t + 2 C2) t + C1.
template <int dim>
vector_fixed<double, dim> derivative(vector_fixed<double, dim> const& C1,
                                     vector_fixed<double, dim> const& C2,
                                     vector_fixed<double, dim> const& C3, double t) {
  vector_fixed<double, dim> D;
  for (int i = 0; i < dim; ++i) D[i] = ((3 * C3[i]) * t + 2 * C2[i]) * t + C1[i];
  return D;
}

// The four-point Gauss-Legendre rule on [-1, 1]: (weight, abscissa) pairs in
// the order they are summed.
constexpr double kGaussLegendre4[4][2] = {
    {0.652145154862546, -0.339981043584856},
    {0.652145154862546, 0.339981043584856},
    {0.347854845137454, -0.861136311594053},
    {0.347854845137454, 0.861136311594053},
};

}  // namespace

template <int dim>
spline_segment<dim> spline_segment_coefficients(dense2D<double> const& pos,
                                                unsigned int i0, unsigned int i1,
                                                unsigned int i2, unsigned int i3) {
  // The free flags compare indices, not coordinates: two distinct nodes on one point do not set
  // them.
  return spline_segment_of_points<dim>(column_point<dim>(pos, i0), column_point<dim>(pos, i1),
                                       column_point<dim>(pos, i2), column_point<dim>(pos, i3),
                                       i0 == i1, i3 == i2);
}

// Builds both end tangents, decides which to keep, then picks the polynomial of lowest degree that
// meets them. In each case C1 + C2 + C3 = d, so P(1) = Q2 whatever the ends do.
template <int dim>
spline_segment<dim> spline_segment_of_points(vector_fixed<double, dim> const& Q0,
                                             vector_fixed<double, dim> const& Q1,
                                             vector_fixed<double, dim> const& Q2,
                                             vector_fixed<double, dim> const& Q3,
                                             bool free_start, bool free_end) {

  // The branches below that assign no C3, or no C2 either, rely on vector_fixed starting out as
  // zeros.
  spline_segment<dim> s;
  s.Q1 = Q1;
  auto const d = difference(Q2, Q1);
  s.L2 = dot(d, d);
  // Relative to the squared chord, so the choice does not depend on the model's scale: a chord of
  // length 10 gives eps = 0.01, and a tangent is kept when its component along the chord exceeds
  // 0.001. A chord of length 0 gives eps = 0 and dot products of 0, so both ends become free and
  // no tangent is rescaled.
  double const eps = 1e-4 * s.L2;

  // A tangent that points backwards or nearly across the chord would make the
  // segment loop: that end is left free instead. The start test is "<= eps
  // frees" and the end test "> eps keeps"; a dot product equal to eps frees
  // both.
  auto T1 = difference(Q2, Q0);
  bool start_free = dot(T1, d) <= eps;
  if (!start_free) rescale_to_chord(T1, s.L2);
  // The flag must override the test: with Q0 equal to Q1, T1 is the chord itself and passes it,
  // which would fix the start direction instead of freeing it.
  if (free_start) start_free = true;

  auto T2 = difference(Q3, Q1);
  bool end_free = true;
  if (dot(T2, d) > eps) {
    rescale_to_chord(T2, s.L2);
    end_free = false;
  }
  if (free_end) end_free = true;

  for (int i = 0; i < dim; ++i) {
    if (!start_free && !end_free) {  // cubic Hermite
      s.C1[i] = T1[i];
      // Solves P(1) = Q2 and P'(1) = T2. For one coordinate with d = 4, T1 = 3, T2 = 2: C2 = 12 -
      // 8 = 4 and C3 = 5 - 8 = -3, so the sum is 3 + 4 - 3 = 4 and the end slope 3 + 8 - 9 = 2.
      s.C2[i] = 3 * d[i] - (T1[i] + T2[i] + T1[i]);
      s.C3[i] = T1[i] + T2[i] - 2 * d[i];
    } else if (!start_free) {  // quadratic with P'(0) = T1
      s.C1[i] = T1[i];
      s.C2[i] = d[i] - T1[i];
    } else if (!end_free) {  // quadratic with P'(1) = T2
      // With d = 4 and T2 = 3, C1 = 5 and C2 = -1: the sum is 4 and the end slope 5 - 2 = 3.
      s.C1[i] = 2 * d[i] - T2[i];
      s.C2[i] = T2[i] - d[i];
    } else {  // straight
      s.C1[i] = d[i];
    }
  }
  return s;
}

template <int dim>
vector_fixed<double, dim> spline_segment_point(spline_segment<dim> const& s, double t) {
  vector_fixed<double, dim> P;
  for (int i = 0; i < dim; ++i) P[i] = ((s.C3[i] * t + s.C2[i]) * t + s.C1[i]) * t + s.Q1[i];
  return P;
}

template <int dim>
double spline_segment_length(vector_fixed<double, dim> const& C1,
                             vector_fixed<double, dim> const& C2,
                             vector_fixed<double, dim> const& C3, double a, double b) {
  if (a == b) return 0;
  double const m = (a + b) * 0.5;
  // Half the interval's signed width maps the rule's [-1, 1] onto [a, b]. The weights add up to 2,
  // so a straight segment of speed 5 over [0, 1] gives 5 * 2 * 0.5 = 5. With a > b, w is negative
  // and the fabs at the end still returns a positive length.
  double const w = 0.5 * (b - a);
  double sum = 0;
  for (auto const& wx : kGaussLegendre4) {
    auto const D = derivative(C1, C2, C3, m + w * wx[1]);
    sum += wx[0] * std::sqrt(dot(D, D));
  }
  return sum * std::fabs(w);
}

template <int dim>
double spline_segment_curvature(vector_fixed<double, dim> const& C1,
                                vector_fixed<double, dim> const& C2,
                                vector_fixed<double, dim> const& C3, double t) {
  auto const D = derivative(C1, C2, C3, t);
  double const n2 = dot(D, D);
  if constexpr (dim == 2) {
    double const n = std::sqrt(n2);
    if (n == 0) return DBL_MAX;
    auto cross = [](vector_fixed<double, 2> const& a, vector_fixed<double, 2> const& b) {
      return a[0] * b[1] - a[1] * b[0];
    };
    // X = P' x P'' / 2 expanded in the coefficients.
    double const X = cross(C1, C2) + 3 * t * (cross(C1, C3) + t * cross(C2, C3));
    return 2 * std::fabs(X) / (n * n * n);
  } else {
    if (n2 == 0) return DBL_MAX;
    auto cross = [](vector_fixed<double, 3> const& a, vector_fixed<double, 3> const& b) {
      return vector_fixed<double, 3>(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                     a[0] * b[1] - a[1] * b[0]);
    };
    auto const A = cross(C1, C2);
    auto const B = cross(C1, C3);
    auto const C = cross(C2, C3);
    vector_fixed<double, 3> X;
    for (int i = 0; i < 3; ++i) X[i] = A[i] + 3 * t * (B[i] + t * C[i]);
    // Equals 2 |X| / |P'|^3, with the cube split into n2 and the root of n2.
    return (2 / n2) * std::sqrt(dot(X, X) / n2);
  }
}

double chordal_size(double c, double k) {
  if (!(k > 0)) return DBL_MAX;
  // e is the sagitta as a fraction of the radius 1 / k, and the chord is 2 sqrt(e (2 - e)) / k.
  // For k = 2, both c = 0.1 and c = -0.2 give e = 0.2 and a size of sqrt(1.44) / 2 = 0.6.
  double const e = c >= 0 ? c * k : -c;
  // At e = 1 the chord is already the diameter; beyond that the formula would shrink again, so no
  // limit is set. The negated test also sends a NaN here.
  if (!(e < 1)) return DBL_MAX;
  double const size = std::sqrt(e * 4 * (2 - e)) / k;
  // An error of exactly 0 leaves here with size 0; only a positive c goes on to the fallback.
  if (size > 0 || !(c > 0)) return size;
  // c k underflowed (a tolerance of 1e-300 on a gentle bend): the same size
  // from c / k, and never 0, which is no size at all.
  return std::fmax(2 * std::sqrt((c / k) * (2 - e)), std::numeric_limits<double>::denorm_min());
}

template <int dim>
bool segment_curvature_sizes(vector_fixed<double, dim> const& C1,
                             vector_fixed<double, dim> const& C2,
                             vector_fixed<double, dim> const& C3, std::size_t n, double c,
                             dense1D<double, 8>& out) {
  // n = 5 gives the parameters 0, 0.25, 0.5, 0.75 and 1. With n = 1 this would divide by 0.
  double const step = 1.0 / static_cast<double>(n - 1);
  out.clear();
  // Clearing first lets the fill value reach all n entries, which the early return below depends
  // on.
  if (!out.resize(n, DBL_MAX)) return false;
  if (c == DBL_MAX) return true;
  for (std::size_t i = 0; i < n; ++i)
    out[i] = chordal_size(c, spline_segment_curvature(C1, C2, C3, static_cast<double>(i) * step));
  return true;
}

// The templates are defined in this source file, so callers elsewhere can link only to the
// dimensions instantiated here. A new template declared in the header needs an entry in this list;
// chordal_size is an ordinary function and needs none.
#define FILUM_SPLINE_SEGMENT_INSTANTIATE(dim)                                                  \
  template spline_segment<dim> spline_segment_coefficients<dim>(                              \
      dense2D<double> const&, unsigned int, unsigned int, unsigned int, unsigned int);        \
  template spline_segment<dim> spline_segment_of_points<dim>(                                 \
      vector_fixed<double, dim> const&, vector_fixed<double, dim> const&,                     \
      vector_fixed<double, dim> const&, vector_fixed<double, dim> const&, bool, bool);        \
  template vector_fixed<double, dim> spline_segment_point<dim>(spline_segment<dim> const&,    \
                                                               double);                       \
  template double spline_segment_length<dim>(                                                 \
      vector_fixed<double, dim> const&, vector_fixed<double, dim> const&,                     \
      vector_fixed<double, dim> const&, double, double);                                      \
  template double spline_segment_curvature<dim>(vector_fixed<double, dim> const&,             \
                                                vector_fixed<double, dim> const&,             \
                                                vector_fixed<double, dim> const&, double);    \
  template bool segment_curvature_sizes<dim>(                                                 \
      vector_fixed<double, dim> const&, vector_fixed<double, dim> const&,                     \
      vector_fixed<double, dim> const&, std::size_t, double, dense1D<double, 8>&);

FILUM_SPLINE_SEGMENT_INSTANTIATE(2)
FILUM_SPLINE_SEGMENT_INSTANTIATE(3)

#undef FILUM_SPLINE_SEGMENT_INSTANTIATE

}  // namespace tavix::filum::detail
