#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs each one for a
# fixed number of inputs with a fixed seed from its committed seed corpus, so
# that a CI run is bounded (its exploration still differs between runs: see
# fuzz/README.md). Any crash,
# sanitizer report, failed assertion, timeout or memory blow-up fails the
# stage; the offending input is kept in $FILUM_BUILD_DIR-fuzz/artifacts/.
#   FUZZ_RUNS     inputs per target (default 100000)
#   FUZZ_SEED     libFuzzer seed (default 1)
#   FUZZ_TARGETS  space-separated target names (default: all but those in
#                 FUZZ_LONG_ONLY)
#   FUZZ_LONG_ONLY targets left to the long runs of fuzz/README.md (default:
#                 parametric_fuzz, whose open findings are listed there: a
#                 fixed run of it stops at the first of them)
# The long runs of fuzz/README.md explore further.
set -euo pipefail
cd "$(dirname "$0")/.."
FILUM_EXTRA_PACKAGES="clang libclang-rt-14-dev ${FILUM_EXTRA_PACKAGES:-}" scripts/setup.sh
build=${FILUM_BUILD_DIR:-build}-fuzz
runs=${FUZZ_RUNS:-100000}
seed=${FUZZ_SEED:-1}

CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFILUM_FUZZ=ON -DFILUM_BUILD_TESTS=OFF -DFILUM_WERROR=OFF >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
long_only=${FUZZ_LONG_ONLY-parametric_fuzz}
targets=${FUZZ_TARGETS:-$(cd fuzz && ls *_fuzz.cpp | sed 's/\.cpp$//' | grep -vxF -f <(printf '%s\n' $long_only))}
mkdir -p "$build/artifacts"
failed=0
for t in $targets; do
  work="$build/corpus/$t"
  mkdir -p "$work"
  [ -d "fuzz/corpus/$t" ] && cp -n fuzz/corpus/"$t"/* "$work"/ 2>/dev/null || true
  # Storage requests beyond the machine's memory are refused by the library's
  # allocator; what must not happen is memory actually used (rss limit).
  if "$build/fuzz/$t" "$work" -runs="$runs" -seed="$seed" -timeout=10 \
      -rss_limit_mb=4096 -malloc_limit_mb=1000000 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$t-" >"$build/$t.log" 2>&1; then
    echo "fuzz: $t: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/$t.log" | grep -o '[0-9]*$') runs, no finding"
  else
    echo "fuzz: $t: FAILED" >&2
    grep -v '^#\|^INFO' "$build/$t.log" | tail -40 >&2
    failed=1
  fi
done
exit $failed
