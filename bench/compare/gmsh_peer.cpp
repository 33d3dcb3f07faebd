// The workloads in Gmsh, through its C++ API (gmsh.h): a model per run, the
// 1D mesher, the edges read back from the mesh.
#include <gmsh.h>

#include <cmath>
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
