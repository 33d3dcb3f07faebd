#!/usr/bin/env bash
# Builds the library and runs the example program: it prints the version,
# turns a line of nodes into edges, splits them and measures the line. The
# Python module is built too when its packages are there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${FILUM_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=(example_hello)
cmake --build "$build" --target help | grep -w filum_python >/dev/null && targets+=(filum_python)
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
"$build/examples/hello/example_hello"
