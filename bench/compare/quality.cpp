#include "quality.h"

#include <algorithm>
#include <cmath>

namespace filum_compare {

Quality measure(Truth const& truth, std::vector<Edge> const& edges) {
  Quality q;
  q.elements = edges.size();
  for (Edge const& e : edges) {
    Point const mid{0.5 * (e.a.x + e.b.x), 0.5 * (e.a.y + e.b.y)};
    double const length = std::hypot(e.b.x - e.a.x, e.b.y - e.a.y);
    double const target = truth.target(mid);
    double const deviation =
        length > 0 && target > 0 ? std::fabs(std::log(length / target)) : HUGE_VAL;
    q.size_deviation = std::max(q.size_deviation, deviation);
    for (Point const& p : {e.a, mid, e.b}) q.distance = std::max(q.distance, truth.distance(p));
  }
  return q;
}

std::vector<Edge> chain_edges(std::vector<Point> const& points) {
  std::vector<Edge> edges;
  if (points.size() < 2) return edges;
  edges.reserve(points.size() - 1);
  for (std::size_t k = 0; k + 1 < points.size(); ++k) edges.push_back({points[k], points[k + 1]});
  return edges;
}

double sine_curvature(double x) {
  double const c = std::cos(x);
  return std::fabs(std::sin(x)) / std::pow(1 + c * c, 1.5);
}

double distance_to_sine(Point p) {
  // The squared distance f(x) = (x - px)^2 + (sin x - py)^2 has its minimum
  // within |py| + 1 of px; points of a mesh lie close to the curve, where
  // Newton from x = px converges at once. A coarse scan guards the rest.
  auto squared = [&](double x) {
    double const dy = std::sin(x) - p.y;
    return (x - p.x) * (x - p.x) + dy * dy;
  };
  double x = p.x;
  for (int it = 0; it < 50; ++it) {
    double const s = std::sin(x), c = std::cos(x);
    double const g = (x - p.x) + (s - p.y) * c;  // f'/2
    double const h = 1 + c * c - (s - p.y) * s;  // f''/2
    if (!(h > 0)) break;
    double const step = g / h;
    x -= step;
    if (std::fabs(step) <= 1e-17 * (1 + std::fabs(x))) break;
  }
  double best = squared(x);
  double const reach = std::fabs(p.y) + 1;
  for (int k = -64; k <= 64; ++k) best = std::min(best, squared(p.x + reach * k / 64.0));
  return std::sqrt(best);
}

}  // namespace filum_compare
