// mesh_line on polylines sampled on the unit circle (2D) and on the helix
// (3D), remeshed to about n / 100 elements (at least 10): uniform sizes,
// graded sizes, the curvature limit (a relative sag of 1e-4 under coarse
// sizes) and chordal refinement (a distance of 1e-4 under coarse sizes).
// Anisotropic runs carry metrics with the size along the tangent and four
// times it across. mesh_straight meshes a graded segment and a polyline.
#include <cmath>
#include <map>

#include "common/bench_support.h"

namespace filum_bench {
namespace {

enum class Sizing { uniform, graded, curvature, chordal };

struct Outputs {
  Pos pos;
  Ids indices;
  Vec params, sizes;
  Pos metrics;
};

constexpr unsigned kNefsMax = 2000000000u;

/// Target size for about n / 100 elements on a line of length L, or a
/// tenth of L when the curvature or the chordal error is to set the sizes.
double base_size(Sizing s, double L, std::size_t n) {
  if (s == Sizing::curvature || s == Sizing::chordal) return L / 10;
  std::size_t const elements = n / 100 > 10 ? n / 100 : 10;
  return L / static_cast<double>(elements);
}

double chordal_error(Sizing s) {
  if (s == Sizing::curvature) return -1e-4;
  if (s == Sizing::chordal) return 1e-4;
  return 0;
}

template <int dim, bool aniso, Sizing sizing>
void BM_mesh_line(benchmark::State& state) {
  std::size_t const n = static_cast<std::size_t>(state.range(0));
  Pos const& input = curve(dim, n);
  Ids const& ids = chain(n);
  double const L = streaming_length<dim>(input, ids);
  double const h = base_size(sizing, L, n);
  // Graded: between h/3 and 5h/3, about as many elements as uniform h.
  Vec const sizes = sizing == Sizing::graded ? graded_sizes(n, h / 3) : uniform_sizes(n, h);
  Pos const metrics = aniso ? tangent_metrics(dim, n, sizes, 4.0) : Pos();
  double const ce = chordal_error(sizing);
  auto fresh = [&] {
    Outputs o;
    o.pos.copy(input);
    return o;
  };
  run_calls(state, n, dim, n, fresh, [&](Outputs& o) {
    int const st =
        aniso ? tavix::filum::mesh_line(o.pos, ids, metrics, false, 1, kNefsMax, ce, 0.0,
                                        o.indices, o.params, o.metrics)
              : tavix::filum::mesh_line(o.pos, ids, sizes, false, 1, kNefsMax, ce, 0.0,
                                        o.indices, o.params, o.sizes);
    if (st != 0) state.SkipWithError("mesh_line failed");
    return o.indices.size();
  });
}

/// A unit segment graded from h to 10 h in about n elements.
template <int dim>
void BM_straight_segment(benchmark::State& state) {
  std::size_t const n = static_cast<std::size_t>(state.range(0));
  double const h0 = std::log(10.0) / (9.0 * static_cast<double>(n));
  Pos input(dim, 2);
  input(0, 1) = 0.6;
  input(1, 1) = 0.8;
  auto fresh = [&] {
    Outputs o;
    o.pos.copy(input);
    return o;
  };
  run_calls(state, n, dim, n, fresh, [&](Outputs& o) {
    if (tavix::filum::mesh_straight(o.pos, 0u, 1u, h0, 10 * h0, false, o.indices) != 0)
      state.SkipWithError("mesh_straight failed");
    return o.indices.size();
  });
}

/// Every segment of the circle or helix polyline, sizes giving about 3
/// elements per segment.
template <int dim>
void BM_straight_polyline(benchmark::State& state) {
  std::size_t const n = static_cast<std::size_t>(state.range(0));
  Pos const& input = curve(dim, n);
  Ids const& ids = chain(n);
  double const L = streaming_length<dim>(input, ids);
  Vec const sizes = graded_sizes(n, L / static_cast<double>(3 * (n - 1)) / 3);
  auto fresh = [&] {
    Outputs o;
    o.pos.copy(input);
    return o;
  };
  run_calls(state, n, dim, n, fresh, [&](Outputs& o) {
    if (tavix::filum::mesh_straight(o.pos, ids, sizes, false, o.indices) != 0)
      state.SkipWithError("mesh_straight failed");
    return o.indices.size();
  });
}

/// An Archimedean spiral of n points, ten turns out to radius 100 (some
/// 3100 units long), evenly spaced in angle: dense at its centre, sparse
/// outside.
Pos const& spiral(std::size_t n) {
  static std::map<std::size_t, Pos> cache;
  Pos& p = cache[n];
  if (p.cols() == n) return p;
  p = Pos(2, n);
  double const turns = 10, pi = 3.14159265358979323846;
  for (std::size_t k = 0; k < n; ++k) {
    double const a = 2 * pi * turns * static_cast<double>(k) / static_cast<double>(n - 1);
    double const r = 100 * a / (2 * pi * turns);
    p(0, k) = r * std::cos(a);
    p(1, k) = r * std::sin(a);
  }
  return p;
}

/// The spiral under size 1, with the chordal error 0.001 or without it: the
/// refinement's cost against the same call without refinement (its target:
/// at most 20 times as long at 10^5 and 10^6 nodes).
template <bool chordal>
void BM_spiral(benchmark::State& state) {
  std::size_t const n = static_cast<std::size_t>(state.range(0));
  Pos const& input = spiral(n);
  Ids const& ids = chain(n);
  Vec const sizes = uniform_sizes(n, 1.0);
  auto fresh = [&] {
    Outputs o;
    o.pos.copy(input);
    return o;
  };
  run_calls(state, n, 2, n, fresh, [&](Outputs& o) {
    if (tavix::filum::mesh_line(o.pos, ids, sizes, false, 1, kNefsMax, chordal ? 1e-3 : 0.0, 0.0,
                                o.indices, o.params, o.sizes) != 0)
      state.SkipWithError("mesh_line failed");
    return o.indices.size();
  });
}

void spiral_sizes(benchmark::internal::Benchmark* b) { b->Arg(100000)->Arg(1000000); }

#define FILUM_LINE_BENCH(fn, name, range) \
  BENCHMARK(fn)->Name(name)->Apply(range)->UseManualTime()->Complexity()

FILUM_LINE_BENCH((BM_mesh_line<2, false, Sizing::uniform>), "mesh_line/iso2d_uniform", decades_to_1e7);
FILUM_LINE_BENCH((BM_mesh_line<2, false, Sizing::graded>), "mesh_line/iso2d_graded", decades_to_1e7);
FILUM_LINE_BENCH((BM_mesh_line<2, false, Sizing::curvature>), "mesh_line/iso2d_curvature", decades_to_1e7);
FILUM_LINE_BENCH((BM_mesh_line<2, false, Sizing::chordal>), "mesh_line/iso2d_chordal", decades_to_1e6);
FILUM_LINE_BENCH((BM_mesh_line<3, false, Sizing::uniform>), "mesh_line/iso3d_uniform", decades_to_1e7);
FILUM_LINE_BENCH((BM_mesh_line<3, false, Sizing::graded>), "mesh_line/iso3d_graded", decades_to_1e7);
FILUM_LINE_BENCH((BM_mesh_line<3, false, Sizing::curvature>), "mesh_line/iso3d_curvature", decades_to_1e7);
FILUM_LINE_BENCH((BM_mesh_line<3, false, Sizing::chordal>), "mesh_line/iso3d_chordal", decades_to_1e6);
FILUM_LINE_BENCH((BM_mesh_line<2, true, Sizing::uniform>), "mesh_line/aniso2d_uniform", decades_to_1e7);
FILUM_LINE_BENCH((BM_mesh_line<2, true, Sizing::graded>), "mesh_line/aniso2d_graded", decades_to_1e7);
FILUM_LINE_BENCH((BM_mesh_line<2, true, Sizing::curvature>), "mesh_line/aniso2d_curvature", decades_to_1e7);
FILUM_LINE_BENCH((BM_mesh_line<2, true, Sizing::chordal>), "mesh_line/aniso2d_chordal", decades_to_1e6);
FILUM_LINE_BENCH((BM_mesh_line<3, true, Sizing::uniform>), "mesh_line/aniso3d_uniform", decades_to_1e6);
FILUM_LINE_BENCH((BM_mesh_line<3, true, Sizing::graded>), "mesh_line/aniso3d_graded", decades_to_1e6);
FILUM_LINE_BENCH((BM_mesh_line<3, true, Sizing::curvature>), "mesh_line/aniso3d_curvature", decades_to_1e6);
FILUM_LINE_BENCH((BM_mesh_line<3, true, Sizing::chordal>), "mesh_line/aniso3d_chordal", decades_to_1e6);
FILUM_LINE_BENCH(BM_spiral<false>, "mesh_line/spiral_size1", spiral_sizes);
FILUM_LINE_BENCH(BM_spiral<true>, "mesh_line/spiral_size1_chordal", spiral_sizes);
FILUM_LINE_BENCH(BM_straight_segment<2>, "mesh_straight/2d_graded_segment", decades_to_1e7);
FILUM_LINE_BENCH(BM_straight_segment<3>, "mesh_straight/3d_graded_segment", decades_to_1e7);
FILUM_LINE_BENCH(BM_straight_polyline<2>, "mesh_straight/2d_polyline", decades_to_1e6);
FILUM_LINE_BENCH(BM_straight_polyline<3>, "mesh_straight/3d_polyline", decades_to_1e6);

}  // namespace
}  // namespace filum_bench
