#!/usr/bin/env bash
# Builds the library and the Python module and runs every test, the pytest
# suite of the module included (FILUM_PYTHON=ON: a missing pybind11 or NumPy
# fails the build instead of skipping the module).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${FILUM_BUILD_DIR:-build}
# CMAKE_BUILD_PARALLEL_LEVEL, when set, caps the build's jobs (and the tests').
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DFILUM_PYTHON=ON
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs"
