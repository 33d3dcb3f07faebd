// NURBS curves: construction with every check, evaluation by de Boor's
// algorithm, and the evaluator adaptor that the curve meshers read.
#include <filum_parametric.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "frame/status.h"
#include "kernel/geometry.h"
#include "nurbs/detail/de_boor.h"
#include "nurbs/detail/nurbs_curve.h"

namespace tavix::filum {
namespace detail {

NurbsView view_of(nurbs_curve const& curve) {
  return NurbsView{curve.degree,
                   curve.dim,
                   curve.weighted_points.cols(),
                   curve.knots.data(),
                   curve.weighted_points.data(),
                   curve.weighted_points.ld()};
}

void knot_reciprocals(NurbsView const& c, double* out) {
  std::size_t const p = static_cast<std::size_t>(c.degree);
  std::size_t const m = c.n + p + 1;
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t l = 1; l <= p; ++l) {
      double const span = i + l < m ? c.knots[i + l] - c.knots[i] : 0;
      out[p * i + l - 1] = span > 0 ? 1 / span : 0;
    }
}

std::size_t find_span(NurbsView const& c, double t, std::size_t hint, bool from_left) {
  double const* U = c.knots;
  std::size_t const p = static_cast<std::size_t>(c.degree);
  if (hint >= p && hint < c.n) {
    bool const inside =
        from_left ? (U[hint] < t && t <= U[hint + 1]) : (U[hint] <= t && t < U[hint + 1]);
    if (inside) return hint;
  }
  if (!from_left && t < U[c.n]) {
    // First knot above t among U_p+1 .. U_n-1; the span ends there.
    std::size_t k = static_cast<std::size_t>(std::upper_bound(U + p + 1, U + c.n, t) - U) - 1;
    if (U[k] < U[k + 1]) return k;
  }
  // First knot at or above t among U_p+1 .. U_n: the span ends there and
  // starts strictly below t, so it is not empty.
  std::size_t k = static_cast<std::size_t>(std::lower_bound(U + p + 1, U + c.n + 1, t) - U);
  if (k > c.n) k = c.n;
  k -= 1;
  while (k > p && !(U[k] < U[k + 1])) --k;  // t = U_p with U_p repeated
  while (k + 1 < c.n && !(U[k] < U[k + 1])) ++k;
  return k;
}

bool nurbs_is_valid(nurbs_curve const& curve) {
  int const p = curve.degree;
  if (p < 1) return false;
  if (curve.dim != 2 && curve.dim != 3) return false;
  dense2D<double> const& W = curve.weighted_points;
  std::size_t const n = W.cols();
  if (W.rows() != static_cast<std::size_t>(curve.dim + 1)) return false;
  if (n < static_cast<std::size_t>(p) + 1) return false;
  if (curve.knots.size() != n + static_cast<std::size_t>(p) + 1) return false;
  std::size_t run = 1;
  for (std::size_t i = 0; i < curve.knots.size(); ++i) {
    if (!std::isfinite(curve.knots[i])) return false;
    if (i > 0) {
      if (curve.knots[i] < curve.knots[i - 1]) return false;
      if (!resolvable_gap(curve.knots[i - 1], curve.knots[i])) return false;
      run = curve.knots[i] == curve.knots[i - 1] ? run + 1 : 1;
      if (run > static_cast<std::size_t>(p) + 1) return false;
    }
  }
  if (!(curve.knots[static_cast<std::size_t>(p)] < curve.knots[n])) return false;
  for (std::size_t j = 0; j < n; ++j) {
    double const w = W(static_cast<std::size_t>(curve.dim), j);
    if (!(w > 0) || !std::isfinite(w)) return false;
    for (int i = 0; i < curve.dim; ++i)
      if (!std::isfinite(W(static_cast<std::size_t>(i), j))) return false;
  }
  double const a = curve.knots[static_cast<std::size_t>(p)], b = curve.knots[n];
  for (std::size_t k = 0; k < curve.breaks.size(); ++k) {
    double const t = curve.breaks[k];
    if (!(t > a && t < b) || (k > 0 && !(t > curve.breaks[k - 1]))) return false;
  }
  return true;
}

double control_extent(NurbsView const& c) {
  double extent = 0;
  for (int i = 0; i < c.dim; ++i) {
    double lo = HUGE_VAL;
    double hi = -HUGE_VAL;
    for (std::size_t j = 0; j < c.n; ++j) {
      double const* col = c.weighted + c.ld * j;
      double const x = col[i] / col[c.dim];
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    extent = std::max(extent, hi - lo);
  }
  return extent;
}

namespace {

double distance_of(double const* a, double const* b, int dim) {
  return scaled_distance(a, b, static_cast<std::size_t>(dim));
}

/// The curve's point (and tangent) on either side of knot u.
struct KnotSides {
  double left[3], right[3], left_d[3], right_d[3];
};

KnotSides sides_at(NurbsView const& c, double u, double* work) {
  KnotSides s{};
  de_boor(c, find_span(c, u, 0, true), u, work, s.left, s.left_d);
  de_boor(c, find_span(c, u, 0, false), u, work, s.right, s.right_d);
  return s;
}

/// Multiplicity of the knot value at index i (the first of its run).
std::size_t run_length(NurbsView const& c, std::size_t i) {
  std::size_t m = 1;
  while (i + m < c.n + static_cast<std::size_t>(c.degree) + 1 && c.knots[i + m] == c.knots[i]) ++m;
  return m;
}

/// True when the tangents on the two sides of a knot point different ways.
bool tangents_differ(KnotSides const& s, int dim) {
  // Only directions count: each side is shifted near 1 where the product of
  // its squares would underflow or overflow (a tiny curve's derivatives).
  double left = 0, right = 0;
  for (int i = 0; i < dim; ++i) {
    left = std::max(left, std::fabs(s.left_d[i]));
    right = std::max(right, std::fabs(s.right_d[i]));
  }
  int const ls = shift_beyond(left, 1e75), rs = shift_beyond(right, 1e75);
  double dot = 0, ll = 0, rr = 0;
  for (int i = 0; i < dim; ++i) {
    double const l = shifted(s.left_d[i], ls), r = shifted(s.right_d[i], rs);
    dot += l * r;
    ll += l * l;
    rr += r * r;
  }
  if (!(ll > 0) || !(rr > 0)) return true;  // a stationary side: no direction to trust
  double const cos = dot / std::sqrt(ll * rr);
  return cos < std::sqrt(1 - kCornerSine * kCornerSine);
}

/// Visits each distinct knot value strictly inside the domain with its
/// first index; stops when `visit` returns false.
template <class Visit>
void for_each_inner_knot(NurbsView const& c, Visit&& visit) {
  std::size_t i = static_cast<std::size_t>(c.degree) + 1;
  double const a = domain_first(c);
  double const b = domain_last(c);
  while (i < c.n) {
    std::size_t const m = run_length(c, i);
    double const u = c.knots[i];
    if (u > a && u < b && !visit(u, m)) return;
    i += m;
  }
}

}  // namespace

int NurbsCurveAdaptor::init(nurbs_curve const& curve) noexcept {
  if (!nurbs_is_valid(curve)) return status::bad_argument(1);
  c_ = view_of(curve);
  given_breaks_ = curve.breaks.data();
  given_break_count_ = curve.breaks.size();
  std::size_t const p = static_cast<std::size_t>(c_.degree);
  if (!work_.resize(de_boor_work_size(c_.degree, c_.dim)) ||
      !reciprocals_.resize((c_.n + p + 1) * p))
    return status::out_of_memory;
  knot_reciprocals(c_, reciprocals_.data());
  c_.reciprocals = reciprocals_.data();
  double a[3], b[3];
  de_boor(c_, find_span(c_, first(), 0, false), first(), work_.data(), a, nullptr);
  de_boor(c_, find_span(c_, last(), 0, true), last(), work_.data(), b, nullptr);
  double const extent = control_extent(c_);
  closed_ = extent > 0 && distance_of(a, b, c_.dim) <= kSamePointTolerance * extent;
  return status::ok;
}

namespace {

/// Evaluates k parameters with the kernel of degree P and dimension D (0:
/// read from the curve); the span found for one parameter is tried first
/// for the next, so parameters in order cost no search.
template <int P, int D>
void evaluate_batch(NurbsView const& c, double const* t, std::size_t k, double* work,
                    double* points, double* derivatives) {
  std::size_t span = static_cast<std::size_t>(c.degree);
  double const a = domain_first(c);
  double const b = domain_last(c);
  std::size_t const dim = static_cast<std::size_t>(c.dim);
  for (std::size_t j = 0; j < k; ++j) {
    double const u = std::min(std::max(t[j], a), b);
    span = find_span(c, u, span, false);
    de_boor<P, D>(c, span, u, work, points + dim * j,
                  derivatives == nullptr ? nullptr : derivatives + dim * j);
  }
}

}  // namespace

int NurbsCurveAdaptor::evaluate(double const* t, std::size_t k, double* points,
                                double* derivatives) const noexcept {
  double* const w = work_.data();
  int const key = 10 * c_.degree + c_.dim;
  switch (key) {
    case 12:
      evaluate_batch<1, 2>(c_, t, k, w, points, derivatives);
      break;
    case 13:
      evaluate_batch<1, 3>(c_, t, k, w, points, derivatives);
      break;
    case 22:
      evaluate_batch<2, 2>(c_, t, k, w, points, derivatives);
      break;
    case 23:
      evaluate_batch<2, 3>(c_, t, k, w, points, derivatives);
      break;
    case 32:
      evaluate_batch<3, 2>(c_, t, k, w, points, derivatives);
      break;
    case 33:
      evaluate_batch<3, 3>(c_, t, k, w, points, derivatives);
      break;
    default:
      evaluate_batch<0, 0>(c_, t, k, w, points, derivatives);
      break;
  }
  return 0;
}

std::size_t NurbsCurveAdaptor::knots(double* out, std::size_t capacity) const noexcept {
  std::size_t count = 0;
  for_each_inner_knot(c_, [&](double u, std::size_t) {
    if (count < capacity) out[count] = u;
    ++count;
    return true;
  });
  return count;
}

std::size_t NurbsCurveAdaptor::breaks(double* out, std::size_t capacity) const noexcept {
  // The corners and the caller's breaks, both ascending, merged; a break
  // the caller gives at a corner is listed once.
  std::size_t count = 0, given = 0;
  auto put = [&](double u) {
    if (count < capacity) out[count] = u;
    ++count;
  };
  for_each_inner_knot(c_, [&](double u, std::size_t m) {
    if (m < static_cast<std::size_t>(c_.degree)) return true;  // C1 or smoother
    if (!tangents_differ(sides_at(c_, u, work_.data()), c_.dim)) return true;
    while (given < given_break_count_ && given_breaks_[given] < u) put(given_breaks_[given++]);
    if (given < given_break_count_ && given_breaks_[given] == u) ++given;
    put(u);
    return true;
  });
  while (given < given_break_count_) put(given_breaks_[given++]);
  return count;
}

}  // namespace detail

namespace {

bool finite_matrix(dense2D<double> const& m) {
  for (std::size_t j = 0; j < m.cols(); ++j)
    for (std::size_t i = 0; i < m.rows(); ++i)
      if (!std::isfinite(m(i, j))) return false;
  return true;
}

bool knots_usable(dense1D<double, 8> const& knots, int p, std::size_t n) {
  if (knots.size() != n + static_cast<std::size_t>(p) + 1) return false;
  std::size_t run = 1;
  for (std::size_t i = 0; i < knots.size(); ++i) {
    if (!std::isfinite(knots[i])) return false;
    if (i == 0) continue;
    if (knots[i] < knots[i - 1]) return false;
    if (!detail::resolvable_gap(knots[i - 1], knots[i])) return false;
    run = knots[i] == knots[i - 1] ? run + 1 : 1;
    if (run > static_cast<std::size_t>(p) + 1) return false;
  }
  return knots[static_cast<std::size_t>(p)] < knots[n];
}

bool weights_usable(dense1D<double, 8> const& weights, std::size_t n) {
  if (weights.empty()) return true;
  if (weights.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (!(weights[i] > 0) || !std::isfinite(weights[i])) return false;
  return true;
}

/// True when the curve does not jump across any full knot (multiplicity
/// p + 1) inside its domain.
bool continuous_across_full_knots(detail::NurbsView const& c, double* work) {
  double const extent = detail::control_extent(c);
  bool ok = true;
  detail::for_each_inner_knot(c, [&](double u, std::size_t m) {
    if (m <= static_cast<std::size_t>(c.degree)) return true;
    detail::KnotSides const s = detail::sides_at(c, u, work);
    ok = detail::distance_of(s.left, s.right, c.dim) <= detail::kSamePointTolerance * extent;
    return ok;
  });
  return ok;
}

/// The power of two that brings the largest weight into [1/2, 1) when it is
/// below 1/2 (0 otherwise). Scaling every weight by it changes no point of
/// the curve and rounds none of them, and no weighted coordinate grows past
/// its coordinate; but it lifts subnormal weights, whose
/// products with the coordinates would keep a few bits only and whose sums
/// in de Boor's triangle could round to 0.
int weight_shift(dense1D<double, 8> const& weights) {
  double largest = 0;
  for (std::size_t j = 0; j < weights.size(); ++j) largest = std::fmax(largest, weights[j]);
  return largest > 0 && largest < 0.5 ? -std::ilogb(largest) - 1 : 0;
}

}  // namespace

int make_nurbs(int degree, dense1D<double, 8> const& knots, dense2D<double> const& control_points,
               dense1D<double, 8> const& weights, nurbs_curve& out) {
  if (degree < 1) return status::bad_argument(1);
  std::size_t const dim = control_points.rows();
  std::size_t const n = control_points.cols();
  if ((dim != 2 && dim != 3) || n < static_cast<std::size_t>(degree) + 1 ||
      !finite_matrix(control_points))
    return status::bad_argument(3);
  if (!knots_usable(knots, degree, n)) return status::bad_argument(2);
  if (!weights_usable(weights, n)) return status::bad_argument(4);

  nurbs_curve built;
  built.degree = degree;
  built.dim = static_cast<int>(dim);
  if (!built.knots.copy(knots)) return status::out_of_memory;
  if (!built.weighted_points.resize(dim + 1, n)) return status::out_of_memory;
  int const shift = weight_shift(weights);
  for (std::size_t j = 0; j < n; ++j) {
    double const w = weights.empty() ? 1.0 : std::ldexp(weights[j], shift);
    for (std::size_t i = 0; i < dim; ++i) {
      double const x = w * control_points(i, j);
      if (!std::isfinite(x)) return status::out_of_memory;
      built.weighted_points(i, j) = x;
    }
    built.weighted_points(dim, j) = w;
  }
  detail::NurbsCurveAdaptor adaptor;
  int const s = adaptor.init(built);
  if (s != status::ok) return s == status::out_of_memory ? s : status::bad_argument(2);
  dense1D<double, 8> work(detail::de_boor_work_size(degree, static_cast<int>(dim)));
  if (work.empty()) return status::out_of_memory;
  if (!continuous_across_full_knots(detail::view_of(built), work.data()))
    return status::bad_argument(2);
  built.closed = adaptor.closed();
  out = built;
  return status::ok;
}

int nurbs_points(nurbs_curve const& curve, dense1D<double, 8> const& params,
                 dense2D<double>& points, dense2D<double>* derivatives) {
  detail::NurbsCurveAdaptor adaptor;
  int const s = adaptor.init(curve);
  if (s != status::ok) return s;
  for (std::size_t j = 0; j < params.size(); ++j)
    if (!std::isfinite(params[j])) return status::bad_argument(2);
  std::size_t const dim = static_cast<std::size_t>(curve.dim);
  std::size_t const k = params.size();
  dense2D<double> P(dim, k);
  dense2D<double> D;
  if (k > 0 && P.empty()) return status::out_of_memory;
  if (derivatives != nullptr && !D.resize(dim, k)) return status::out_of_memory;
  adaptor.evaluate(params.data(), k, P.data(), derivatives == nullptr ? nullptr : D.data());
  points = P;
  if (derivatives != nullptr) *derivatives = D;
  return status::ok;
}

}  // namespace tavix::filum
