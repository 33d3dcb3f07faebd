// The quality figures of a 1D mesh, computed by one code for every tool of
// the comparison: the largest |log(edge / target)| and the largest distance
// of the nodes and the edge midpoints to the true curve.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace filum_compare {

struct Point {
  double x, y;
};

/// An edge of the mesh, by the coordinates of its two nodes.
struct Edge {
  Point a, b;
};

/// The true curve of a workload: the distance of a point to it, and the
/// target length of an edge whose midpoint is given.
struct Truth {
  std::function<double(Point)> distance;
  std::function<double(Point)> target;
};

struct Quality {
  std::size_t elements = 0;
  double size_deviation = 0;  // largest |log(edge length / target at the midpoint)|
  double distance = 0;        // largest distance of a node or a midpoint to the curve
};

Quality measure(Truth const& truth, std::vector<Edge> const& edges);

/// The edges of a chain of points, in order.
std::vector<Edge> chain_edges(std::vector<Point> const& points);

/// Distance from p to y = sin(x): Newton's method on the squared distance,
/// from x = p.x, then the best of the iterate and its neighbourhood scanned.
double distance_to_sine(Point p);

/// Curvature of y = sin(x) at x.
double sine_curvature(double x);

}  // namespace filum_compare
