#!/usr/bin/env bash
# Builds and runs the comparison with Gmsh and OpenCASCADE from a fresh
# clone: installs the Debian packages it needs when they are missing (as
# root; otherwise names them), configures build-compare/ (Release, tests
# off), builds filum_compare and runs it; its arguments go to filum_compare
# (--quick: one run per variant; workload names: only those, W5 for its three
# curves). Takes about seventeen minutes, most of it in the slowest peer
# variants and in W5's searches for each tool's setting.
set -euo pipefail
cd "$(dirname "$0")/../.."
FILUM_EXTRA_PACKAGES="libgmsh-dev libocct-foundation-dev libocct-modeling-data-dev \
libocct-modeling-algorithms-dev libtbb-dev" scripts/setup.sh
build=${FILUM_COMPARE_DIR:-build-compare}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DFILUM_BUILD_COMPARE=ON \
  -DFILUM_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target filum_compare
"$build/bench/compare/filum_compare" "$@"
