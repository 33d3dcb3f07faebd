#!/usr/bin/env bash
# Sanitizer lanes: the whole test suite in a Debug build under AddressSanitizer
# and UndefinedBehaviorSanitizer, then the concurrency and task-runner tests under
# ThreadSanitizer. Build trees go to $FILUM_BUILD_DIR-asan and -tsan.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
base=${FILUM_BUILD_DIR:-build}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# The tests ask for impossible amounts of storage on purpose: the allocator
# must report them as failures rather than abort.
export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

lane() {
  local name=$1; shift
  echo "== sanitize: $name"
  cmake -S . -B "$base-$name" -DCMAKE_BUILD_TYPE=Debug -DFILUM_WERROR=OFF "$@" >/dev/null
}

lane asan -DFILUM_SANITIZE=address
cmake --build "$base-asan" -j "$jobs"
# Programs built outside the tree against the installed library (the package
# and example consumers) do not link the sanitizer runtime; the Release lane
# covers them.
ctest --test-dir "$base-asan" --output-on-failure --no-tests=error -j "$jobs" \
  -E '^(Package\.InstalledConsumer|examples_against_installed_package)' 

lane tsan -DFILUM_SANITIZE=thread
cmake --build "$base-tsan" -j "$jobs" --target concurrency_test parallel_tasks_test
ctest --test-dir "$base-tsan" --output-on-failure --no-tests=error -j "$jobs" -R '^(Concurrency|RunTasks)\.'
