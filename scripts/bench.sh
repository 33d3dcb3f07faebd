#!/usr/bin/env bash
# Builds the benchmarks and the golden-output check (Release, bench option
# on, tests off), checks the golden outputs within their bounds, then runs the
# benchmarks; any arguments go to filum_bench (for example
# --benchmark_filter=mesh_line).
set -euo pipefail
cd "$(dirname "$0")/.."
FILUM_BENCH=1 scripts/setup.sh
build=${FILUM_BENCH_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DFILUM_BUILD_BENCH=ON \
  -DFILUM_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target filum_bench filum_golden
if ! "$build/bench/filum_golden" --within bench/golden_values.txt.gz; then
  echo "bench: outputs differ from bench/golden_values.txt.gz; when the change of" >&2
  echo "bench: results is intended, regenerate it and the hashes with" >&2
  echo "bench:   $build/bench/filum_golden --values | gzip -9n > bench/golden_values.txt.gz" >&2
  echo "bench:   $build/bench/filum_golden > bench/golden_hashes.txt" >&2
  exit 1
fi
"$build/bench/filum_bench" "$@"
