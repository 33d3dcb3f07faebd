// The streaming floor: one pass over the input polyline summing its segment
// lengths. Every other benchmark reports its time as a multiple of it.
#include "common/bench_support.h"

namespace filum_bench {
namespace {

template <int dim>
void BM_floor(benchmark::State& state) {
  std::size_t const n = static_cast<std::size_t>(state.range(0));
  Pos const& pos = curve(dim, n);
  Ids const& ids = chain(n);
  run_calls(state, n, dim, n, [] { return 0; },
            [&](int) {
              benchmark::DoNotOptimize(streaming_length<dim>(pos, ids));
              return ids.size();
            });
}

BENCHMARK(BM_floor<2>)->Name("floor/circle2d")->Apply(decades_to_1e7)->UseManualTime()->Complexity();
BENCHMARK(BM_floor<3>)->Name("floor/helix3d")->Apply(decades_to_1e7)->UseManualTime()->Complexity();

}  // namespace
}  // namespace filum_bench
