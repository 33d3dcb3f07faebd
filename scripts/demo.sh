#!/usr/bin/env bash
# Builds the library, the command-line tools, the examples (and the Python
# module when its packages are there), then runs the demo: it meshes a set of
# curves and writes MSH and SVG files to out/ (or to the directory given as
# the first argument).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${FILUM_BUILD_DIR:-build}
# CMAKE_BUILD_PARALLEL_LEVEL, when set, caps the build's jobs.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs"
"$build"/tools/filum_demo "${1:-out}"
