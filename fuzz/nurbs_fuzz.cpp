// Hostile NURBS curves (any degree, knot vectors clamped, unclamped, with
// repeated, wrongly counted or non-finite knots, periodic control polygons,
// weights from tiny to huge, coordinates with NaN, infinities and extremes,
// 2D and 3D) through make_nurbs, nurbs_points, curve_length, mesh_curve and
// mesh_parametric under random options. A rejection must carry a documented
// status and leave its outputs as they were; a success must give finite
// nodes that lie on the curve (checked against nurbs_points at the returned
// parameters), parameters in order, and a report that keeps the chordal
// tolerance asked for.
#include <filum_parametric.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace filum_fuzz;

namespace {

using Reals = tavix::dense1D<double, 8>;
using Coords = tavix::dense2D<double>;
namespace fl = tavix::filum;

// More elements than this is real work, not a finding: such inputs are
// skipped before the mesher is called.
constexpr double kMostElements = 5e3;
// Coordinates below this magnitude keep every product of the evaluation
// (weights up to 2^10, de Boor's differences) far from overflow, so the
// points must come out finite.
constexpr double kModerate = 1e100;

int degree_of(Input& in) {
  std::uint8_t const b = in.byte();
  if (b < 4) return b == 0 ? 0 : b == 1 ? -1 : b == 2 ? 40 : 1 << 30;
  return 1 + b % 5;
}

/// n + p + 1 knots (sometimes one more or one less) in one of several
/// shapes; steps of step() give repeats and, rarely, decreasing or hostile
/// values.
Reals knots_of(Input& in, int p, std::size_t n) {
  // A degree beyond 8 is rejected for its few control points before the
  // knots are read, so its knots need not be many.
  std::size_t const pp = p >= 1 && p <= 8 ? static_cast<std::size_t>(p) : 0;
  std::size_t m = n + pp + 1;
  std::uint8_t const shape = in.byte();
  if (shape < 8) m = shape < 4 ? m + 1 : (m > 0 ? m - 1 : 0);
  Reals U = in.vector<double>(m);
  double const scale = in.byte() < 16 ? Input::special(in.byte()) : in.between(0.01, 100);
  double const shift = in.byte() < 32 ? in.real() : 0;
  switch (shape % 4) {
    case 0: {  // clamped, inner knots by random steps
      double t = 0;
      for (std::size_t i = 0; i < m; ++i) {
        if (i > pp && i + pp < m) t += in.step();
        if (i + pp + 1 == m && i > pp) t += in.between(0.01, 1);
        U[i] = shift + scale * t;
      }
      break;
    }
    case 1:  // uniform and unclamped (a periodic curve's knots)
      for (std::size_t i = 0; i < m; ++i) U[i] = shift + scale * static_cast<double>(i);
      break;
    case 2: {  // random steps from the start
      double t = 0;
      for (std::size_t i = 0; i < m; ++i) {
        U[i] = shift + scale * t;
        t += in.step();
      }
      break;
    }
    default:  // values of the hostile table mixed with moderate ones
      for (std::size_t i = 0; i < m; ++i) U[i] = in.real();
      break;
  }
  return U;
}

/// dim x n control points; when `periodic`, the last p repeat the first p.
Coords points_of(Input& in, std::size_t dim, std::size_t n, int p, bool periodic) {
  Coords P = in.matrix(dim, n);
  bool const hostile = in.byte() < 32;
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < dim; ++i) P(i, j) = hostile ? in.real() : in.between(-100, 100);
  std::size_t const pp = static_cast<std::size_t>(std::max(p, 0));
  if (periodic && n > 2 * pp)
    for (std::size_t j = 0; j < pp; ++j)
      for (std::size_t i = 0; i < dim; ++i) P(i, n - pp + j) = P(i, j);
  return P;
}

Reals weights_of(Input& in, std::size_t n) {
  std::uint8_t const b = in.byte();
  if (b < 96) return Reals();
  std::size_t const m = b < 104 ? in.small(static_cast<unsigned>(n + 2)) : n;
  Reals w = in.vector<double>(m);
  bool const hostile = b < 120;
  for (std::size_t i = 0; i < m; ++i)
    w[i] = hostile ? in.real() : std::pow(2.0, in.between(-10, 10));
  return w;
}

double largest_magnitude(Coords const& P, Reals const& w) {
  double big = 0;
  for (std::size_t j = 0; j < P.cols(); ++j)
    for (std::size_t i = 0; i < P.rows(); ++i) big = std::fmax(big, std::fabs(P(i, j)));
  for (std::size_t i = 0; i < w.size(); ++i) big = std::fmax(big, std::fabs(w[i]));
  return big;
}

double distance(Coords const& a, std::size_t ja, Coords const& b, std::size_t jb) {
  double s = 0;
  for (std::size_t i = 0; i < a.rows(); ++i) s += std::pow(a(i, ja) - b(i, jb), 2);
  return std::sqrt(s);
}

/// Bit-for-bit equality of two curves.
bool same_curve(fl::nurbs_curve const& a, fl::nurbs_curve const& b) {
  return a.degree == b.degree && a.dim == b.dim && a.closed == b.closed &&
         same_bits(values(a.knots), values(b.knots)) &&
         same_bits(values(a.weighted_points), values(b.weighted_points)) &&
         a.weighted_points.rows() == b.weighted_points.rows();
}

/// Checks that `nodes` (dim x m, columns from `first`) are the curve's
/// points at `params`, to rounding of the curve's scale.
void require_on_curve(fl::nurbs_curve const& c, Coords const& nodes, std::size_t first,
                      Reals const& params, std::size_t from, double scale) {
  std::size_t const m = nodes.cols() - first;
  Reals t(m);
  for (std::size_t j = 0; j < m; ++j) t[j] = params[from + j];
  Coords exact;
  FUZZ_REQUIRE(fl::nurbs_points(c, t, exact, nullptr) == 0,
               "the mesh's parameters do not evaluate");
  for (std::size_t j = 0; j < m; ++j)
    FUZZ_REQUIRE(distance(nodes, first + j, exact, j) <= 1e-9 * scale,
                 "node %zu is %g off the curve", j, distance(nodes, first + j, exact, j));
}

double tolerance(Input& in, double length) {
  std::uint8_t const b = in.byte();
  if (b < 16) return Input::special(b);
  if (b < 96) return 0;
  return length * in.between(1e-3, 0.1);
}

/// Evaluation at parameters inside, at and outside the domain (clamped),
/// sometimes not finite.
void check_points(Input& in, fl::nurbs_curve const& c, bool moderate) {
  std::size_t const p = static_cast<std::size_t>(c.degree);
  double const a = c.knots[p], b = c.knots[c.knots.size() - p - 1];
  std::size_t const k = in.small(20);
  Reals t = in.vector<double>(k);
  bool finite = true;
  for (std::size_t j = 0; j < k; ++j) {
    std::uint8_t const s = in.byte();
    t[j] = s < 8    ? Input::special(in.byte())
           : s < 16 ? c.knots[in.small(static_cast<unsigned>(c.knots.size() - 1))]
                    : a + (b - a) * in.between(-0.1, 1.1);
    finite = finite && std::isfinite(t[j]);
  }
  Coords pts, ders;
  in.prefill(pts, c.dim);
  in.prefill(ders, c.dim);
  Snapshot const pts0(pts), ders0(ders);
  int const status = fl::nurbs_points(c, t, pts, &ders);
  FUZZ_REQUIRE(documented(status, {0, -2, -199}), "nurbs_points status %d", status);
  if (status != 0) {
    FUZZ_REQUIRE(status != -2 || !finite, "finite parameters rejected");
    FUZZ_REQUIRE(pts0.unchanged() && ders0.unchanged(), "nurbs_points changed outputs on %d",
                 status);
    return;
  }
  FUZZ_REQUIRE(finite, "a parameter that is not finite accepted");
  FUZZ_REQUIRE(pts.rows() == static_cast<std::size_t>(c.dim) && pts.cols() == k &&
                   ders.rows() == pts.rows() && ders.cols() == k,
               "points %zu x %zu for %zu parameters", pts.rows(), pts.cols(), k);
  if (moderate) FUZZ_REQUIRE(finite_values(pts), "a point that is not finite");
}

/// The arc length is at least the chord between the ends and, for a
/// polynomial curve, at most the control polygon's length (a B-spline is
/// its polygon with corners cut), both to the rounding of the coordinates'
/// magnitude `scale` (a point's derivatives are rounding, not zero).
void check_length(fl::nurbs_curve const& c, Coords const& P, bool rational, double length,
                  double scale) {
  FUZZ_REQUIRE(std::isfinite(length) && length >= 0, "length %g", length);
  std::size_t const p = static_cast<std::size_t>(c.degree);
  Reals ends(2);
  ends[0] = c.knots[p];
  ends[1] = c.knots[c.knots.size() - p - 1];
  Coords e;
  FUZZ_REQUIRE(fl::nurbs_points(c, ends, e, nullptr) == 0, "the domain's ends do not evaluate");
  double const chord = distance(e, 0, e, 1);
  // Knots a few hundred units in the last place apart put the quadrature's
  // nodes on rounded parameters; its error follows that resolution.
  double const resolution =
      64 * DBL_EPSILON * std::fmax(std::fabs(ends[0]), std::fabs(ends[1])) / (ends[1] - ends[0]);
  double const slack = 1e-8 + resolution;
  double const rounding = 1e-12 * scale + 1e-280;
  FUZZ_REQUIRE(length >= chord * (1 - slack) - rounding, "length %.17g below the chord %.17g",
               length, chord);
  if (rational) return;
  double polygon = 0;
  for (std::size_t j = 1; j < P.cols(); ++j) polygon += distance(P, j - 1, P, j);
  FUZZ_REQUIRE(length <= polygon * (1 + slack) + rounding, "length %.17g above the polygon's %.17g",
               length, polygon);
}

void check_mesh_curve(Input& in, fl::nurbs_curve const& c, double length, double scale) {
  std::size_t const dim = static_cast<std::size_t>(c.dim);
  fl::curve_options o;
  if (in.flag()) o.size = in.size();
  o.min_size = in.byte() < 32 ? in.size() : 0;
  if (in.flag()) o.max_size = in.size();
  o.chordal_error = tolerance(in, length);
  o.angular_error = in.byte() < 48 ? in.between(0, 1) + (in.flag() ? 0.05 : 0) : 0;
  if (in.byte() < 32) o.relative_sag = in.step();
  if (in.flag()) o.gradation = in.step();
  o.nefs_min = in.count(64);
  o.nefs_max = in.byte() < 200 ? 4294967295u : in.count(100000);
  o.even = in.flag();
  if (in.byte() < 16) {
    std::size_t const k = in.small(3);
    for (std::size_t i = 0; i < k; ++i) o.keep.push_back(in.small(4));
  }

  double least = std::fmin(o.size, o.max_size);
  if (o.relative_sag > 0 || o.chordal_error > 0 || o.angular_error > 0)
    least = std::fmin(least, std::fmax(o.min_size, 1e-3 * length));
  if (!(length / least < kMostElements) && least < DBL_MAX) return;
  if (o.nefs_min > kMostElements) return;
  if (o.chordal_error > 0 && o.chordal_error < 1e-3 * length) return;
  if (o.angular_error > 0 && o.angular_error < 0.05) return;
  // A relative sag s asks for sizes R sqrt(8 s) and samples that turn by
  // that angle: below 1e-8 (sizes under 3e-4 of the radius) the sampling
  // runs to its cap of 2^22 samples, seconds under the sanitizers.
  if (o.relative_sag > 0 && o.relative_sag < 1e-8) return;
  // Known cost, as in curves_fuzz.cpp and parametric_fuzz.cpp: near a cusp
  // mesh_curve's angular size guess allocates hundreds of millions of nodes.
  if (o.angular_error > 0) return;

  Coords pos;
  in.prefill(pos, in.byte() < 16 ? 5 - dim : dim);
  fl::curve_mesh mesh;
  mesh.nodes.push_back(7);
  mesh.params.push_back(0.5);
  mesh.sizes.push_back(1);
  Snapshot const pos0(pos), nodes0(mesh.nodes), params0(mesh.params), sizes0(mesh.sizes),
      edges0(mesh.edges);
  std::size_t const cols0 = pos.cols();
  int const status = fl::mesh_curve(pos, c, o, mesh);
  if (status != 0) {
    FUZZ_REQUIRE(status == -1 || status == -2 || status == -4 || status == -199 ||
                     (status <= -301 && status >= -316),
                 "mesh_curve status %d", status);
    FUZZ_REQUIRE(status != -1 || pos.rows() != dim, "pos of the curve's dimension rejected");
    FUZZ_REQUIRE(pos0.unchanged() && nodes0.unchanged() && params0.unchanged() &&
                     sizes0.unchanged() && edges0.unchanged(),
                 "mesh_curve changed outputs on status %d", status);
    return;
  }
  FUZZ_REQUIRE(pos.rows() == dim, "pos of %zu rows accepted", pos.rows());
  std::size_t const m = mesh.nodes.size() - 1;
  FUZZ_REQUIRE(m >= 2 && mesh.params.size() == m + 1 && mesh.sizes.size() == m + 1,
               "outputs not appended: %zu nodes", m);
  FUZZ_REQUIRE(mesh.edges.cols() + 1 == m && mesh.report.elements == mesh.edges.cols(),
               "%zu edges for %zu nodes", mesh.edges.cols(), m);
  for (std::size_t j = 1; j <= m; ++j) {
    FUZZ_REQUIRE(mesh.nodes[j] < pos.cols(), "node %u beyond pos", mesh.nodes[j]);
    FUZZ_REQUIRE(mesh.sizes[j] > 0, "size %g", mesh.sizes[j]);
    // Parameters increase, also where the speed is very uneven (a rational
    // leg, legs of unequal lengths over equal knot spans); two nodes share
    // one only on one point (where the curve stands still, or where a
    // domain a few hundred units in the last place wide has fewer
    // parameters than nodes), or at a closed curve's seam given again
    // (whose point is the start's, which the end meets to within the
    // closure tolerance).
    if (j > 1)
      FUZZ_REQUIRE(mesh.params[j] > mesh.params[j - 1] ||
                       (mesh.params[j] == mesh.params[j - 1] &&
                        ((mesh.closed && j == m) ||
                         distance(pos, mesh.nodes[j], pos, mesh.nodes[j - 1]) == 0)),
                   "parameters do not increase at %zu", j);
  }
  if (mesh.closed) FUZZ_REQUIRE(mesh.nodes[1] == mesh.nodes[m], "the seam is two nodes");
  for (std::size_t j = cols0; j < pos.cols(); ++j)
    for (std::size_t i = 0; i < pos.rows(); ++i)
      FUZZ_REQUIRE(std::isfinite(pos(i, j)), "new node %zu not finite", j);
  // The new columns are the nodes in order (the seam once).
  std::size_t const fresh = pos.cols() - cols0;
  FUZZ_REQUIRE(fresh == m - (mesh.closed ? 1 : 0), "%zu new columns for %zu nodes", fresh, m);
  require_on_curve(c, pos, cols0, mesh.params, 1, scale);
  // The chordal tolerance wins over min_size: edges are split below it.
  if (o.chordal_error > 0)
    FUZZ_REQUIRE(mesh.report.max_deviation <= o.chordal_error, "deviation %g above %g",
                 mesh.report.max_deviation, o.chordal_error);
}

void check_mesh_parametric(Input& in, fl::nurbs_curve const& c, double length, double scale) {
  fl::parametric_options o;
  if (in.flag()) o.size = in.size();
  o.chordal_error = tolerance(in, length);
  o.angular_error = in.byte() < 48 ? in.between(0, 1) + (in.flag() ? 0.05 : 0) : 0;
  o.min_size = in.byte() < 32 ? in.size() : 0;
  if (in.flag()) o.max_size = in.size();
  o.nefs_min = in.count(64);
  o.nefs_max = in.byte() < 200 ? 4294967295u : in.count(100000);

  double least = std::fmin(o.size, o.max_size);
  if (o.chordal_error > 0 || o.angular_error > 0)
    least = std::fmin(least, std::fmax(o.min_size, 1e-3 * length));
  if (!(length / least < kMostElements) && least < DBL_MAX) return;
  if (o.nefs_min > kMostElements) return;
  if (o.chordal_error > 0 && o.chordal_error < 1e-3 * length) return;
  if (o.angular_error > 0 && o.angular_error < 0.05) return;

  fl::parametric_mesh out;
  in.prefill(out.points, static_cast<std::size_t>(c.dim));
  in.prefill(out.params);
  Snapshot const points0(out.points), params0(out.params), sizes0(out.sizes),
      deviations0(out.deviations);
  int const status = fl::mesh_parametric(c, o, out);
  if (status != 0) {
    FUZZ_REQUIRE(documented(status, {-1, -2, -199}), "mesh_parametric status %d", status);
    FUZZ_REQUIRE(points0.unchanged() && params0.unchanged() && sizes0.unchanged() &&
                     deviations0.unchanged() && out.elements == 0,
                 "mesh_parametric changed outputs on %d", status);
    return;
  }
  std::size_t const m = out.points.cols();
  FUZZ_REQUIRE(out.points.rows() == static_cast<std::size_t>(c.dim), "points of %zu rows",
               out.points.rows());
  FUZZ_REQUIRE(m >= 2 && out.params.size() == m && out.sizes.size() == m, "%zu nodes, %zu params",
               m, out.params.size());
  FUZZ_REQUIRE(out.elements == (out.closed ? m : m - 1) && out.deviations.size() == out.elements,
               "%u elements for %zu nodes", out.elements, m);
  FUZZ_REQUIRE(out.closed == c.closed, "closed %d for a curve closed %d", out.closed, c.closed);
  // Open finding (fuzz/README.md): where the curve stands still, the
  // node sliding after the splits may land two nodes on one parameter;
  // parameters must increase wherever the edge between them has a length.
  for (std::size_t j = 1; j < m; ++j)
    FUZZ_REQUIRE(
        out.params[j] > out.params[j - 1] || (out.params[j] == out.params[j - 1] &&
                                              std::memcmp(out.points.col(j), out.points.col(j - 1),
                                                          out.points.rows() * sizeof(double)) == 0),
        "parameters do not increase at %zu", j);
  FUZZ_REQUIRE(valid_sizes(out.sizes.data(), m), "a size not > 0");
  FUZZ_REQUIRE(finite_values(out.points), "a node that is not finite");
  double worst = 0;
  for (std::size_t e = 0; e < out.deviations.size(); ++e)
    worst = std::fmax(worst, out.deviations[e]);
  FUZZ_REQUIRE(worst == out.max_deviation, "max_deviation %g, worst edge %g", out.max_deviation,
               worst);
  require_on_curve(c, out.points, 0, out.params, 0, scale);
  // A tolerance below the rounding of the coordinates cannot be met: the
  // splits stop at their cap and report the deviation reached.
  bool const resolvable = o.chordal_error >= 64 * DBL_EPSILON * scale;
  if (o.chordal_error > 0 && o.min_size == 0 && resolvable)
    FUZZ_REQUIRE(out.max_deviation <= o.chordal_error, "deviation %g above %g", out.max_deviation,
                 o.chordal_error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  Input in(data, size);
  int const p = degree_of(in);
  std::size_t const dim = in.dim();
  std::size_t const extra = in.small(24);
  std::size_t const n = p >= 1 && p <= 8 ? static_cast<std::size_t>(p) + extra : extra;
  bool const periodic = in.flag();
  Reals const U = knots_of(in, p, n);
  Coords const P = points_of(in, dim, n, p, periodic);
  Reals const w = weights_of(in, n);

  // A curve already in `out` must survive a rejection bit for bit.
  fl::nurbs_curve out, before;
  if (in.flag()) {
    Reals u0(4);
    u0[0] = u0[1] = 0;
    u0[2] = u0[3] = 1;
    Coords p0(2, 2, 1.0);
    (void)fl::make_nurbs(1, u0, p0, Reals(), out);
    (void)fl::make_nurbs(1, u0, p0, Reals(), before);
  }
  int const status = fl::make_nurbs(p, U, P, w, out);
  FUZZ_REQUIRE(documented(status, {0, -1, -2, -3, -4, -199}), "make_nurbs status %d", status);
  if (status != 0) {
    FUZZ_REQUIRE(same_curve(out, before), "make_nurbs changed its output on %d", status);
    FUZZ_REQUIRE(status != -1 || p < 1, "degree %d rejected", p);
    return 0;
  }
  FUZZ_REQUIRE(p >= 1 && out.degree == p && out.dim == static_cast<int>(dim),
               "degree %d dim %d accepted as %d, %d", p, static_cast<int>(dim), out.degree,
               out.dim);
  FUZZ_REQUIRE(
      finite_values(U) && finite_values(P) && U.size() == n + static_cast<std::size_t>(p) + 1,
      "knots or points that are not finite, or a wrong knot count, accepted");

  bool const moderate = largest_magnitude(P, w) < kModerate;
  check_points(in, out, moderate);

  double length = -1;
  int const ls = fl::curve_length(out, length);
  FUZZ_REQUIRE(documented(ls, {0, -1, -199}), "curve_length status %d", ls);
  if (ls != 0) {
    FUZZ_REQUIRE(length == -1, "curve_length wrote %g on %d", length, ls);
    return 0;
  }
  if (!moderate) return 0;
  double const scale = std::fmax(largest_magnitude(P, Reals()), length);
  // Weights many orders apart make the curve cross from one control point
  // to the next within a sliver of its domain far below the quadrature's
  // narrowest interval (2^-30 of it): a jump, whose length is not resolved.
  double lightest = HUGE_VAL, heaviest = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    lightest = std::fmin(lightest, w[i]);
    heaviest = std::fmax(heaviest, w[i]);
  }
  bool const resolved = heaviest <= 1e6 * lightest;
  // Open finding (fuzz/README.md): a curve 1e-12 long over a domain of
  // 2e306 has speeds near the subnormal range, whose lost digits the
  // quadrature reads (a length 1.5e-6 above the polygon's); checked on
  // request.
  std::size_t const pp = static_cast<std::size_t>(out.degree);
  double const domain = out.knots[out.knots.size() - pp - 1] - out.knots[pp];
  bool const normal_speeds = !(length < 1e-290 * domain) || open_checks();
  if ((w.empty() || resolved) && normal_speeds) check_length(out, P, !w.empty(), length, scale);
  if (!(length > 0)) return 0;
  // Open finding (fuzz/README.md): weights hundreds of orders apart make
  // the sampling and the edges' measurement read millions of samples for
  // a mesh of a few nodes, seconds under the sanitizers; meshed on request.
  if (!w.empty() && !(heaviest <= 1e100 * lightest) && !open_checks()) return 0;
  check_mesh_curve(in, out, length, scale);
  check_mesh_parametric(in, out, length, scale);
  return 0;
}
