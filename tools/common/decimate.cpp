#include "decimate.h"

#include <cmath>
#include <utility>

namespace filum_tool {
namespace {

double distance(ScreenPoint a, ScreenPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

double segment_distance(ScreenPoint p, ScreenPoint a, ScreenPoint b) {
  double const dx = b.x - a.x, dy = b.y - a.y;
  double const len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return distance(p, {a.x + t * dx, a.y + t * dy});
}

// Points farther than `radius` from the last kept one, the first and the
// last always kept.
std::vector<std::size_t> radial_pass(std::vector<ScreenPoint> const& line, double radius) {
  std::vector<std::size_t> kept;
  if (line.empty()) return kept;
  kept.push_back(0);
  for (std::size_t i = 1; i + 1 < line.size(); ++i)
    if (distance(line[kept.back()], line[i]) > radius) kept.push_back(i);
  if (line.size() > 1) kept.push_back(line.size() - 1);
  return kept;
}

}  // namespace

std::vector<std::size_t> decimate(std::vector<ScreenPoint> const& line, double tolerance) {
  std::vector<std::size_t> const candidates = radial_pass(line, 0.5 * tolerance);
  std::size_t const m = candidates.size();
  if (m <= 2) return candidates;
  // Douglas-Peucker over the candidates with an explicit stack of spans, so
  // that a long curve cannot exhaust the call stack.
  std::vector<char> keep(m, 0);
  keep[0] = keep[m - 1] = 1;
  std::vector<std::pair<std::size_t, std::size_t>> spans = {{0, m - 1}};
  while (!spans.empty()) {
    auto const [a, b] = spans.back();
    spans.pop_back();
    double worst = -1;
    std::size_t at = a;
    for (std::size_t k = a + 1; k < b; ++k) {
      double const d =
          segment_distance(line[candidates[k]], line[candidates[a]], line[candidates[b]]);
      if (d > worst) {
        worst = d;
        at = k;
      }
    }
    if (worst > 0.5 * tolerance) {
      keep[at] = 1;
      spans.push_back({a, at});
      spans.push_back({at, b});
    }
  }
  std::vector<std::size_t> kept;
  for (std::size_t k = 0; k < m; ++k)
    if (keep[k]) kept.push_back(candidates[k]);
  return kept;
}

}  // namespace filum_tool
