// The workloads in Gmsh, through its C++ API (gmsh.h): a model per run, the
// 1D mesher, the edges read back from the mesh.
#include <gmsh.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "peers.h"

namespace filum_compare::gmsh_peer {

namespace {

constexpr double kPi = 3.14159265358979323846;

/// Options that a run may change, back to their defaults.
void default_options() {
  gmsh::option::setNumber("Mesh.MeshSizeFromCurvature", 0);
  gmsh::option::setNumber("Mesh.MeshSizeMin", 0);
  gmsh::option::setNumber("Mesh.MeshSizeMax", 1e22);
  gmsh::option::setNumber("Mesh.MeshSizeFromPoints", 1);
  gmsh::option::setNumber("Mesh.MeshSizeExtendFromBoundary", 1);
}

/// The 2-node line elements of the current model's mesh, as edges.
std::vector<Edge> mesh_edges() {
  std::vector<std::size_t> tags;
  std::vector<double> coords, params;
  gmsh::model::mesh::getNodes(tags, coords, params, -1, -1, false, false);
  std::size_t largest = 0;
  for (std::size_t t : tags) largest = std::max(largest, t);
  std::vector<Point> at(largest + 1);
  for (std::size_t k = 0; k < tags.size(); ++k) at[tags[k]] = {coords[3 * k], coords[3 * k + 1]};
  std::vector<std::size_t> elements, nodes;
  gmsh::model::mesh::getElementsByType(1, elements, nodes);
  std::vector<Edge> edges;
  edges.reserve(elements.size());
  for (std::size_t k = 0; k + 1 < nodes.size(); k += 2)
    edges.push_back({at[nodes[k]], at[nodes[k + 1]]});
  return edges;
}

/// Runs `build` (which adds and synchronises a model) and the 1D mesher
/// timed, then reads the edges and drops the model.
template <class Build>
std::vector<Edge> timed(Clock& clock, Build build) {
  default_options();
  gmsh::model::add("compare");
  clock.start();
  build();
  gmsh::model::mesh::generate(1);
  clock.stop();
  std::vector<Edge> edges = mesh_edges();
  gmsh::model::remove();
  return edges;
}

/// The nodes of the current model's line elements chained in order, from
/// the node no element ends at (a closed chain: from its first element's),
/// the first node repeated at the end of a closed chain. Empty when the
/// elements do not form one chain.
std::vector<Point3> mesh_chain() {
  std::vector<std::size_t> tags;
  std::vector<double> coords, params;
  gmsh::model::mesh::getNodes(tags, coords, params, -1, -1, false, false);
  std::map<std::size_t, Point3> at;
  for (std::size_t k = 0; k < tags.size(); ++k)
    at[tags[k]] = {coords[3 * k], coords[3 * k + 1], coords[3 * k + 2]};
  std::vector<std::size_t> elements, nodes;
  gmsh::model::mesh::getElementsByType(1, elements, nodes);
  std::map<std::size_t, std::size_t> next, ends;
  for (std::size_t k = 0; k + 1 < nodes.size(); k += 2) {
    next[nodes[k]] = nodes[k + 1];
    ++ends[nodes[k + 1]];
  }
  if (next.empty()) return {};
  std::size_t start = nodes[0];
  for (auto const& [from, to] : next)
    if (ends.count(from) == 0) start = from;
  std::vector<Point3> chain{at[start]};
  chain.reserve(next.size() + 1);
  for (std::size_t node = start; next.count(node) > 0 && chain.size() <= next.size();) {
    node = next[node];
    chain.push_back(at[node]);
  }
  if (chain.size() != next.size() + 1) return {};
  return chain;
}

/// A closed NURBS (first and last pole one point) split into two open
/// clamped ones at an interior knot of multiplicity p, where the curve
/// passes through a pole: Gmsh builds a closed B-spline only as a periodic
/// one from its own knots, and cannot join two distinct points at one place.
/// Any other curve is returned whole.
std::vector<Nurbs> open_pieces(Nurbs const& c) {
  Point3 const a = c.poles.front(), b = c.poles.back();
  std::size_t const p = static_cast<std::size_t>(c.degree), n = c.poles.size();
  if (a.x != b.x || a.y != b.y || a.z != b.z) return {c};
  // The knot of multiplicity p nearest the middle: U_k .. U_k+p-1, with
  // the curve through pole k - 1 there.
  std::size_t split = 0;
  for (std::size_t k = p + 1; k + p <= n; ++k) {
    bool const full = std::all_of(c.knots.begin() + static_cast<long>(k),
                                  c.knots.begin() + static_cast<long>(k + p),
                                  [&](double u) { return u == c.knots[k]; }) &&
                      c.knots[k - 1] < c.knots[k];
    if (full && (split == 0 || std::abs(static_cast<long>(2 * k) - static_cast<long>(n)) <
                                   std::abs(static_cast<long>(2 * split) - static_cast<long>(n))))
      split = k;
  }
  if (split == 0) return {c};
  Nurbs first = c, second = c;
  double const u = c.knots[split];
  first.poles.assign(c.poles.begin(), c.poles.begin() + static_cast<long>(split));
  first.knots.assign(c.knots.begin(), c.knots.begin() + static_cast<long>(split + p));
  first.knots.push_back(u);
  second.poles.assign(c.poles.begin() + static_cast<long>(split - 1), c.poles.end());
  second.knots.assign(c.knots.begin() + static_cast<long>(split), c.knots.end());
  second.knots.insert(second.knots.begin(), u);
  if (!c.weights.empty()) {
    first.weights.assign(c.weights.begin(), c.weights.begin() + static_cast<long>(split));
    second.weights.assign(c.weights.begin() + static_cast<long>(split - 1), c.weights.end());
  }
  return {first, second};
}

/// A closed chain (its first node repeated at the end) rotated to start,
/// and end, at its node at `start`.
void start_closed_chain_at(std::vector<Point3>& chain, Point3 start) {
  if (chain.size() < 3) return;
  Point3 const f = chain.front(), l = chain.back();
  if (f.x != l.x || f.y != l.y || f.z != l.z) return;
  auto squared = [&](Point3 q) {
    return (q.x - start.x) * (q.x - start.x) + (q.y - start.y) * (q.y - start.y) +
           (q.z - start.z) * (q.z - start.z);
  };
  chain.pop_back();
  auto nearest = std::min_element(chain.begin(), chain.end(),
                                  [&](Point3 x, Point3 y) { return squared(x) < squared(y); });
  std::rotate(chain.begin(), nearest, chain.end());
  chain.push_back(chain.front());
}

/// Adds `curve` to the OCC kernel as B-splines: one, or the open pieces of
/// a closed one, each piece starting at the previous one's end point and
/// the last ending at the first one's start.
void add_bspline(Nurbs const& curve) {
  std::vector<Nurbs> const parts = open_pieces(curve);
  std::vector<int> joins;  // the point tags where pieces start and end
  for (std::size_t piece = 0; piece < parts.size(); ++piece) {
    Nurbs const& part = parts[piece];
    std::vector<int> poles;
    poles.reserve(part.poles.size());
    for (std::size_t k = 0; k < part.poles.size(); ++k) {
      Point3 const& p = part.poles[k];
      bool const joins_previous = k == 0 && piece > 0;
      bool const closes = k + 1 == part.poles.size() && piece > 0 && piece + 1 == parts.size();
      poles.push_back(joins_previous ? joins.back()
                      : closes       ? joins.front()
                                     : gmsh::model::occ::addPoint(p.x, p.y, p.z));
    }
    if (joins.empty()) joins.push_back(poles.front());
    joins.push_back(poles.back());
    std::vector<double> knots;
    std::vector<int> mults;
    part.distinct_knots(knots, mults);
    gmsh::model::occ::addBSpline(poles, -1, part.degree, part.weights, knots, mults);
  }
}

/// Geo points through `points`, each with mesh size `size` (0: none).
std::vector<int> geo_points(std::vector<Point> const& points, double size) {
  std::vector<int> tags;
  tags.reserve(points.size());
  for (Point const& p : points) tags.push_back(gmsh::model::geo::addPoint(p.x, p.y, 0, size));
  return tags;
}

}  // namespace

void start() {
  gmsh::initialize();
  gmsh::option::setNumber("General.Terminal", 0);
  gmsh::option::setNumber("General.Verbosity", 0);
}

void finish() { gmsh::finalize(); }

std::vector<Variant> graded_segment(double h0, double h1, std::size_t n) {
  double const ratio = std::pow(h1 / h0, 1.0 / static_cast<double>(n - 1));
  return {
      {"Gmsh", "transfinite line, geometric progression",
       [=](Clock& clock) {
         return timed(clock, [&] {
           int const a = gmsh::model::geo::addPoint(0, 0, 0),
                     b = gmsh::model::geo::addPoint(1, 0, 0);
           int const line = gmsh::model::geo::addLine(a, b);
           gmsh::model::geo::synchronize();
           gmsh::model::mesh::setTransfiniteCurve(line, static_cast<int>(n + 1), "Progression",
                                                  ratio);
         });
       }},
      {"Gmsh", "line, sizes h0 and h1 at its end points",
       [=](Clock& clock) {
         return timed(clock, [&] {
           int const a = gmsh::model::geo::addPoint(0, 0, 0, h0);
           int const b = gmsh::model::geo::addPoint(1, 0, 0, h1);
           gmsh::model::geo::addLine(a, b);
           gmsh::model::geo::synchronize();
         });
       }},
  };
}

std::vector<Variant> polyline(std::vector<Point> const& points, std::size_t m, double h) {
  return {
      {"Gmsh", "polyline, transfinite",
       [=](Clock& clock) {
         return timed(clock, [&] {
           int const c = gmsh::model::geo::addPolyline(geo_points(points, 0));
           gmsh::model::geo::synchronize();
           gmsh::model::mesh::setTransfiniteCurve(c, static_cast<int>(m + 1));
         });
       }},
      {"Gmsh", "polyline, size h at its points",
       [=](Clock& clock) {
         return timed(clock, [&] {
           gmsh::model::geo::addPolyline(geo_points(points, h));
           gmsh::model::geo::synchronize();
         });
       }},
  };
}

std::vector<Variant> spline(std::vector<Point> const& points, double tolerance, double size) {
  // Elements per full turn of the tangent: a chord of sag `tolerance` on
  // the tightest circle (radius 1, the least radius of curvature of y =
  // sin x) subtends 2 sqrt(2 tolerance) radians.
  double const per_turn = std::ceil(kPi / std::sqrt(2 * tolerance));
  auto curvature_options = [=](double per_turn) {
    gmsh::option::setNumber("Mesh.MeshSizeFromCurvature", per_turn);
    gmsh::option::setNumber("Mesh.MeshSizeMax", size);
    gmsh::option::setNumber("Mesh.MeshSizeFromPoints", 0);
    gmsh::option::setNumber("Mesh.MeshSizeExtendFromBoundary", 0);
  };
  std::vector<Variant> variants = {
      {"Gmsh", "Catmull-Rom spline (geo), size from curvature",
       [=](Clock& clock) {
         return timed(clock, [&] {
           curvature_options(per_turn);
           gmsh::model::geo::addSpline(geo_points(points, 0));
           gmsh::model::geo::synchronize();
         });
       }},
  };
  // The occ spline with that count per turn, and with three times as many,
  // which its sag (inversely proportional to the square of the count) needs
  // to come within the tolerance.
  for (double factor : {1.0, 3.0})
    variants.push_back({"Gmsh",
                        "interpolating B-spline (occ), size from curvature" +
                            std::string(factor > 1 ? ", 3x the count per turn" : ""),
                        [=](Clock& clock) {
                          return timed(clock, [&] {
                            curvature_options(factor * per_turn);
                            std::vector<int> tags;
                            tags.reserve(points.size());
                            for (Point const& p : points)
                              tags.push_back(gmsh::model::occ::addPoint(p.x, p.y, 0));
                            gmsh::model::occ::addSpline(tags);
                            gmsh::model::occ::synchronize();
                          });
                        }});
  return variants;
}

std::vector<TunedVariant> nurbs(Nurbs const& curve) {
  // The curve in the OCC kernel (the built-in kernel takes no knots or
  // weights), meshed by size from curvature: N elements per 2 pi of
  // turning, set from e as the count whose chord sags e on the unit circle,
  // N = pi / sqrt(2 e). Sizes from points and from the boundary are off.
  // Where the curve is nearly straight the curvature size grows without
  // bound, so the variants also cap it: the chord of sag e on a circle of
  // radius R, sqrt(8 e R).
  auto run = [curve](double radius) {
    return [=](Clock& clock, double e) {
      default_options();
      gmsh::model::add("compare");
      std::vector<Point3> chain;
      // Gmsh's API reports a failure by throwing its message.
      try {
        clock.start();
        gmsh::option::setNumber("Mesh.MeshSizeFromCurvature", kPi / std::sqrt(2 * e));
        if (radius > 0) gmsh::option::setNumber("Mesh.MeshSizeMax", std::sqrt(8 * e * radius));
        gmsh::option::setNumber("Mesh.MeshSizeFromPoints", 0);
        gmsh::option::setNumber("Mesh.MeshSizeExtendFromBoundary", 0);
        add_bspline(curve);
        gmsh::model::occ::synchronize();
        gmsh::model::mesh::generate(1);
        clock.stop();
        chain = mesh_chain();
        start_closed_chain_at(chain, curve.poles.front());
      } catch (std::string const& message) {
        clock.stop();
        std::fprintf(stderr, "Gmsh: %s\n", message.c_str());
      }
      gmsh::model::remove();
      return chain;
    };
  };
  return {
      {"Gmsh", "B-spline (occ), size from curvature", "N = pi / sqrt(2 e) per 2 pi", run(0)},
      {"Gmsh", "B-spline (occ), size from curvature, at most sqrt(8 e)",
       "N = pi / sqrt(2 e) per 2 pi", run(1)},
      {"Gmsh", "B-spline (occ), size from curvature, at most sqrt(80 e)",
       "N = pi / sqrt(2 e) per 2 pi", run(10)},
  };
}

std::vector<Variant> circle(unsigned m) {
  double const h = 2 * kPi / m;
  return {
      {"Gmsh", "circle (occ), transfinite",
       [=](Clock& clock) {
         return timed(clock, [&] {
           int const c = gmsh::model::occ::addCircle(0, 0, 0, 1);
           gmsh::model::occ::synchronize();
           gmsh::model::mesh::setTransfiniteCurve(c, static_cast<int>(m + 1));
         });
       }},
      {"Gmsh", "circle (occ), size 2 pi / m",
       [=](Clock& clock) {
         return timed(clock, [&] {
           gmsh::option::setNumber("Mesh.MeshSizeMin", h);
           gmsh::option::setNumber("Mesh.MeshSizeMax", h);
           gmsh::model::occ::addCircle(0, 0, 0, 1);
           gmsh::model::occ::synchronize();
         });
       }},
  };
}

}  // namespace filum_compare::gmsh_peer
