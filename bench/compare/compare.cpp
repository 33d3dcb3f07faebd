// filum against Gmsh and OpenCASCADE on the same workloads, each tool in
// the variants a user would pick, with times, element counts and the quality
// figures of quality.h computed by one code for all.
//
//   W1        a unit segment graded from h0 = 1e-3 to h1 = 1e-2 (256 elements)
//   W1x1000   the same 1000 times finer (h0 = 1e-6, h1 = 1e-5)
//   W2        a polyline of 10^6 points on the unit circle to 10^4 elements
//   W3        y = sin(x), x in [0, 20 pi], through 10^4 points, chordal
//             tolerance 1e-4, sizes at most 1
//   W4        the full unit circle in 10^6 elements
//   W5        NURBS curves under a chordal tolerance (nurbs_workload.cpp):
//             W5-cubic, W5-circle, W5-helix
//
// Time: the best of several runs of the timed part (building the tool's
// input from the points, meshing and, where the tool gives parameters only,
// evaluating the points; for filum the call alone on fresh outputs); the
// edges are read back untimed. W5 times the median instead, at each tool's
// matched setting (nurbs_workload.cpp).
//
//   filum_compare [--quick] [W...]   --quick: one run each, for a smoke test;
//                                    names: only those workloads
#include <filum.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "nurbs_workload.h"
#include "peers.h"

namespace filum_compare {
namespace {

using Pos = tavix::dense2D<double>;
using Ids = tavix::dense1D<unsigned int, 8>;
using Vec = tavix::dense1D<double, 8>;

constexpr double kPi = 3.14159265358979323846;

struct Workload {
  std::string name;
  Truth truth;
  std::vector<Variant> variants;
};

std::vector<Point> nodes_of(Pos const& pos, Ids const& ids) {
  std::vector<Point> p;
  p.reserve(ids.size());
  for (unsigned i : ids) p.push_back({pos(0, i), pos(1, i)});
  return p;
}

// ---- inputs ---------------------------------------------------------------

std::vector<Point> circle_points(std::size_t n) {
  std::vector<Point> p(n);
  for (std::size_t k = 0; k < n; ++k) {
    double const a = 2 * kPi * static_cast<double>(k) / static_cast<double>(n - 1);
    p[k] = {std::cos(a), std::sin(a)};
  }
  return p;
}

std::vector<Point> sine_points(std::size_t n) {
  std::vector<Point> p(n);
  for (std::size_t k = 0; k < n; ++k) {
    double const x = 20 * kPi * static_cast<double>(k) / static_cast<double>(n - 1);
    p[k] = {x, std::sin(x)};
  }
  return p;
}

Pos matrix_of(std::vector<Point> const& p) {
  Pos pos(2, p.size());
  for (std::size_t k = 0; k < p.size(); ++k) pos(0, k) = p[k].x, pos(1, k) = p[k].y;
  return pos;
}

// ---- filum ----------------------------------------------------------------

Runner filum_graded_segment(double h0, double h1) {
  return [=](Clock& clock) {
    Pos pos;
    Ids ids;
    clock.start();
    int const st = tavix::filum::extrude_translate(pos, {0.0, 0.0}, {1.0, 0.0}, h0, h1, false, ids);
    clock.stop();
    if (st != 0) std::fprintf(stderr, "extrude_translate: status %d\n", st);
    return chain_edges(nodes_of(pos, ids));
  };
}

Runner filum_polyline(std::size_t n, double h) {
  return [=](Clock& clock) {
    Pos const input = matrix_of(circle_points(n));
    Ids ids(n);
    for (std::size_t k = 0; k < n; ++k) ids[k] = static_cast<unsigned>(k);
    Vec const sizes(n, h);
    Pos pos;
    pos.copy(input);
    Ids out;
    Vec params, out_sizes;
    clock.start();
    int const st = tavix::filum::mesh_line(pos, ids, sizes, false, 1, 100000000, 0.0, 0.0, out,
                                           params, out_sizes);
    clock.stop();
    if (st != 0) std::fprintf(stderr, "mesh_line: status %d\n", st);
    return chain_edges(nodes_of(pos, out));
  };
}

Runner filum_spline(std::size_t n, double tolerance, double size) {
  return [=](Clock& clock) {
    Pos const input = matrix_of(sine_points(n));
    Ids ids(n + 2);  // both ends free: the first and last node repeated
    ids[0] = 0;
    for (std::size_t k = 0; k < n; ++k) ids[k + 1] = static_cast<unsigned>(k);
    ids[n + 1] = static_cast<unsigned>(n - 1);
    Vec const sizes(n + 2, size);
    Pos pos;
    pos.copy(input);
    Ids out;
    Vec params, out_sizes;
    double deviation = 0;
    clock.start();
    int const st = tavix::filum::mesh_spline(pos, ids, sizes, false, 1, 100000000, tolerance, 0.0,
                                             0.0, -1.0, out, params, out_sizes, deviation);
    clock.stop();
    if (st != 0) std::fprintf(stderr, "mesh_spline: status %d\n", st);
    return chain_edges(nodes_of(pos, out));
  };
}

Runner filum_circle(unsigned elements) {
  return [=](Clock& clock) {
    Pos pos;
    Ids ids;
    clock.start();
    int const st =
        tavix::filum::extrude_rotate(pos, {1.0, 0.0}, {0.0, 0.0}, 2 * kPi, elements, ids);
    clock.stop();
    if (st != 0) std::fprintf(stderr, "extrude_rotate: status %d\n", st);
    return chain_edges(nodes_of(pos, ids));
  };
}

// ---- workloads ------------------------------------------------------------

/// The element count of a segment of length 1 under a size growing linearly
/// from h0 to h1: the integral of 1/h, rounded.
std::size_t graded_count(double h0, double h1) {
  return static_cast<std::size_t>(std::lround(std::log(h1 / h0) / (h1 - h0)));
}

Workload graded_segment(std::string name, double h0, double h1) {
  Truth truth{[](Point p) { return std::hypot(std::fmax(0.0, std::fmax(-p.x, p.x - 1)), p.y); },
              [=](Point mid) { return h0 + (h1 - h0) * mid.x; }};
  std::size_t const n = graded_count(h0, h1);
  Workload w{std::move(name),
             truth,
             {{"filum", "extrude_translate, sizes h0 and h1", filum_graded_segment(h0, h1)}}};
  for (auto peer : {gmsh_peer::graded_segment(h0, h1, n), occt_peer::graded_segment(h0, h1, n)})
    for (Variant& v : peer) w.variants.push_back(std::move(v));
  return w;
}

Truth unit_circle(double h) {
  return {[](Point p) { return std::fabs(std::hypot(p.x, p.y) - 1); }, [=](Point) { return h; }};
}

Workload polyline_circle() {
  std::size_t const n = 1000000, m = 10000;
  double const h = 2 * kPi / m;
  Workload w{"W2", unit_circle(h), {{"filum", "mesh_line, uniform size", filum_polyline(n, h)}}};
  for (auto peer :
       {gmsh_peer::polyline(circle_points(n), m, h), occt_peer::polyline(circle_points(n), m, h)})
    for (Variant& v : peer) w.variants.push_back(std::move(v));
  return w;
}

Workload sine_spline() {
  std::size_t const n = 10000;
  double const tolerance = 1e-4, size = 1.0;
  Truth truth{distance_to_sine, [=](Point mid) {
                // The chord of sag `tolerance` on a circle of the local curvature.
                double const k = sine_curvature(mid.x);
                return k > 0 ? std::fmin(size, std::sqrt(8 * tolerance / k)) : size;
              }};
  Workload w{
      "W3", truth, {{"filum", "mesh_spline, chordal error", filum_spline(n, tolerance, size)}}};
  for (auto peer : {gmsh_peer::spline(sine_points(n), tolerance, size),
                    occt_peer::spline(sine_points(n), tolerance, size)})
    for (Variant& v : peer) w.variants.push_back(std::move(v));
  return w;
}

Workload full_circle() {
  unsigned const m = 1000000;
  Workload w{"W4", unit_circle(2 * kPi / m), {{"filum", "extrude_rotate, count", filum_circle(m)}}};
  for (auto peer : {gmsh_peer::circle(m), occt_peer::circle(m)})
    for (Variant& v : peer) w.variants.push_back(std::move(v));
  return w;
}

// ---- measuring and reporting ----------------------------------------------

struct Result {
  Variant const* variant;
  double seconds;
  Quality quality;
};

Result run(Variant const& v, Truth const& truth, bool quick) {
  double best = HUGE_VAL, total = 0;
  std::vector<Edge> edges;
  // At least three runs and about a second in all; a variant that takes
  // more than kSlowRun once runs once (some take minutes).
  constexpr double kSlowRun = 5.0;
  for (int k = 0; k < (quick ? 1 : 20); ++k) {
    Clock clock;
    edges = v.run(clock);
    best = std::min(best, clock.seconds());
    total += clock.seconds();
    if ((k >= 2 && total > 1.0) || best > kSlowRun) break;
  }
  return {&v, best, measure(truth, edges)};
}

/// Quality at least that of `ref`, allowing 10 % and rounding: the peer's
/// size deviation and distance may exceed filum's by that much.
bool as_good(Quality const& q, Quality const& ref) {
  return q.size_deviation <= 1.1 * ref.size_deviation + 1e-3 &&
         q.distance <= 1.1 * ref.distance + 1e-12;
}

void report(Workload const& w, std::vector<Result> const& results) {
  Result const& ours = results.front();
  std::printf("\n%s\n\n", w.name.c_str());
  std::printf(
      "| tool | variant | time | elements | max abs log(edge/target) | max distance | "
      "time / filum | quality as good |\n|---|---|---:|---:|---:|---:|---:|---|\n");
  for (Result const& r : results) {
    std::printf("| %s | %s | %.4g ms | %zu | %.3g | %.3g | %.3g | %s |\n", r.variant->tool.c_str(),
                r.variant->name.c_str(), 1e3 * r.seconds, r.quality.elements,
                r.quality.size_deviation, r.quality.distance, r.seconds / ours.seconds,
                &r == &ours                        ? "-"
                : as_good(r.quality, ours.quality) ? "yes"
                                                   : "no");
  }
  for (char const* tool : {"Gmsh", "OpenCASCADE"}) {
    double best = HUGE_VAL;
    for (Result const& r : results)
      if (r.variant->tool == tool && as_good(r.quality, ours.quality))
        best = std::min(best, r.seconds);
    if (best < HUGE_VAL)
      std::printf("\n%s: filum is %.3gx faster than %s's best variant of equal or better quality",
                  w.name.c_str(), best / ours.seconds, tool);
    else
      std::printf("\n%s: %s has no variant of equal or better quality", w.name.c_str(), tool);
  }
  std::printf("\n");
}

}  // namespace
}  // namespace filum_compare

int main(int argc, char** argv) {
  using namespace filum_compare;
  bool quick = false;
  std::vector<std::string> only;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--quick") == 0)
      quick = true;
    else
      only.push_back(argv[k]);
  }
  gmsh_peer::start();
  std::vector<Workload> const workloads = {graded_segment("W1", 1e-3, 1e-2),
                                           graded_segment("W1x1000", 1e-6, 1e-5), polyline_circle(),
                                           sine_spline(), full_circle()};
  for (Workload const& w : workloads) {
    if (!only.empty() && std::find(only.begin(), only.end(), w.name) == only.end()) continue;
    std::vector<Result> results;
    for (Variant const& v : w.variants) results.push_back(run(v, w.truth, quick));
    report(w, results);
    std::fflush(stdout);
  }
  run_nurbs_workloads(only, quick);
  gmsh_peer::finish();
  return 0;
}
