// The quality figures of a 1D mesh, computed by one code for every tool of
// the comparison: the largest |log(edge / target)| and the largest distance
// of the nodes and the edge midpoints to the true curve; on a NURBS curve,
// also the largest distance of the curve from each edge.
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

// ---- chains of nodes on a NURBS curve ---------------------------------------

struct Point3 {
  double x, y, z;
};

/// A NURBS curve as every tool of the comparison receives it: degree p, n
/// control points (z = 0 for a plane curve, dim 2), n weights (empty: all
/// 1) and n + p + 1 knots, the domain [U_p, U_n]. `at` evaluates it by the
/// Cox-de Boor recursion of the basis functions, a code of its own so that
/// no tool measures itself.
struct Nurbs {
  static constexpr std::size_t kMaxDegree = 9;
  int degree = 0;  // 1 .. kMaxDegree
  int dim = 2;
  std::vector<double> knots;
  std::vector<Point3> poles;
  std::vector<double> weights;

  double first() const { return knots[static_cast<std::size_t>(degree)]; }
  double last() const { return knots[poles.size()]; }
  Point3 at(double t) const;
  /// The knots as distinct values and their multiplicities, as the peers
  /// take them.
  void distinct_knots(std::vector<double>& values, std::vector<int>& multiplicities) const;
};

/// What a chain of nodes achieves on a NURBS curve.
struct ChainQuality {
  std::size_t elements = 0;
  double node_distance = 0;      // largest distance of a node to the curve
  double midpoint_distance = 0;  // largest distance of an edge midpoint to the curve
  double deviation = 0;          // largest distance of the curve from an edge
};

/// The true curve, sampled once densely to find each node's parameter.
class CurveTruth {
 public:
  explicit CurveTruth(Nurbs curve);
  Nurbs const& curve() const { return curve_; }

  /// Measures the chain `nodes` (in order along the curve, from its start;
  /// a closed curve's first node repeated at the end). Each node's
  /// parameter is found by walking the dense samples forward from the
  /// previous node's and refined on the curve; each edge's figures come from
  /// the curve between its nodes' parameters, sampled at 32 points and the
  /// extreme refined by golden-section search. No nodes: every figure
  /// infinite.
  ChainQuality measure(std::vector<Point3> const& nodes) const;

 private:
  double project(Point3 q, std::size_t& from) const;
  Nurbs curve_;
  std::vector<double> t_;
  std::vector<Point3> samples_;
  double reach_ = 0;  // a node this close to a sample is near its parameter
};

}  // namespace filum_compare
