#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, then builds and runs the
# consumer program against it twice: through the CMake package and through
# pkg-config; last, a program that reaches every function the installed
# header exports.
# Usage: install_consumer.sh BUILD_DIR CONSUMER_DIR CXX [LINK_FLAGS]
# LINK_FLAGS (e.g. the sanitizer runtime of an instrumented build) are added
# to both consumer links.
set -euo pipefail
build=$1 consumer=$2 cxx=$3 link_flags=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null

echo "== CMake package"
cmake -S "$consumer" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_EXE_LINKER_FLAGS="$link_flags" >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/consumer"

echo "== pkg-config"
pcdir=$(dirname "$(find "$prefix" -name filum.pc -print -quit)")
export PKG_CONFIG_PATH=$pcdir
libdir=$(pkg-config --variable=libdir filum)
# shellcheck disable=SC2046,SC2086
"$cxx" -std=c++17 "$consumer/main.cpp" $(pkg-config --cflags --libs filum) \
  -Wl,-rpath,"$libdir" $link_flags -o "$work/consumer_pc"
"$work/consumer_pc"

echo "== every exported function"
# A program generated from the installed header takes the address of each
# declared function: it links only if every one is defined and exported with
# the signature the header gives.
includedir=$(pkg-config --variable=includedir filum)
for header in filum.h filum_curves.h filum_laws.h filum_parametric.h; do
  cmake -DHEADER="$includedir/$header" -DOUTPUT="$work/every_function.cpp" \
    -P "$(dirname "$0")/every_function.cmake"
  # shellcheck disable=SC2046,SC2086
  "$cxx" -std=c++17 -Wall -Wextra -Wpedantic -Werror "$work/every_function.cpp" \
    $(pkg-config --cflags --libs filum) -Wl,-rpath,"$libdir" $link_flags -o "$work/every_function"
  "$work/every_function"
done
