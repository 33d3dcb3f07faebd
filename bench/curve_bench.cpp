// Curve quantities over whole polylines: discrete curvatures of the circle
// and the helix, and node normals of the circle's edge mesh.
#include "common/bench_support.h"

namespace filum_bench {
namespace {

template <int dim>
void BM_curvatures(benchmark::State& state) {
  std::size_t const n = static_cast<std::size_t>(state.range(0));
  Pos const& pos = curve(dim, n);
  Ids const& ids = chain(n);
  run_calls(state, n, dim, n, [] { return Vec(); }, [&](Vec& out) {
    if (tavix::filum::curvatures(pos, ids, out) != 0) state.SkipWithError("curvatures failed");
    return std::size_t(0);
  });
}

void BM_normals(benchmark::State& state) {
  std::size_t const n = static_cast<std::size_t>(state.range(0));
  Pos const& pos = curve(2, n);
  Conn const edges = chain_edges(n);
  run_calls(state, n, 2, n, [] { return Pos(); }, [&](Pos& out) {
    if (tavix::filum::normals(pos, edges, 1.0, true, out) != 0)
      state.SkipWithError("normals failed");
    return std::size_t(0);
  });
}

BENCHMARK(BM_curvatures<2>)->Name("curvatures/circle2d")->Apply(decades_to_1e7)->UseManualTime()->Complexity();
BENCHMARK(BM_curvatures<3>)->Name("curvatures/helix3d")->Apply(decades_to_1e7)->UseManualTime()->Complexity();
BENCHMARK(BM_normals)->Name("normals/circle2d")->Apply(decades_to_1e7)->UseManualTime()->Complexity();

}  // namespace
}  // namespace filum_bench
