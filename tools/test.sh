#!/usr/bin/env bash
# Builds everything and runs every test.
#   tools/test.sh                      the normal build, all tests
#   tools/test.sh --sanitize address,undefined
#                                      a sanitizer build in build-address-undefined: the tests labelled
#                                      sanitizers and sanitizers-thread
#   tools/test.sh --sanitize thread    a sanitizer build in build-thread: the tests labelled sanitizers-thread
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--sanitize" ]; then
  sanitizer=${2:?which sanitizer}
  build_dir="build-${sanitizer//,/-}"
  target=qv_sanitizer_tests labels="^sanitizers"
  [ "$sanitizer" = thread ] && target=qv_thread_sanitizer_tests labels="^sanitizers-thread$"
  # Optimised lightly: the sanitizers' own work dominates, and the build is quicker.
  QV_BUILD_TARGET="$target" tools/setup.sh "$build_dir" -DQV_SANITIZE="$sanitizer" \
    -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1"
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/sanitizers/lsan.supp:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:suppressions=$PWD/tools/sanitizers/tsan.supp}
  ctest --test-dir "$build_dir" -L "$labels" -j"$(nproc)" --output-on-failure
else
  QV_BUILD_TARGET=all tools/setup.sh build
  ctest --test-dir build -j"$(nproc)" --output-on-failure
fi
