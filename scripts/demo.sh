#!/usr/bin/env bash
# Builds the library and runs the example program: it prints the version,
# turns a line of nodes into edges, splits them and measures the line.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${FILUM_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target example_hello
"$build/examples/hello/example_hello"
