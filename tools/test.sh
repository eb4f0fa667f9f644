#!/usr/bin/env bash
# Builds everything and runs every test.
#   tools/test.sh                      the normal build, all tests
#   tools/test.sh --sanitize address,undefined|thread
#                                      a sanitizer build in build-<sanitizer>, integration tests only
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--sanitize" ]; then
  sanitizer=${2:?which sanitizer}
  build_dir="build-${sanitizer//,/-}"
  tools/setup.sh "$build_dir" -DQV_SANITIZE="$sanitizer"
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/sanitizers/lsan.supp:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1}
  ctest --test-dir "$build_dir" -L integration -j"$(nproc)" --output-on-failure
else
  tools/setup.sh build
  ctest --test-dir build -j"$(nproc)" --output-on-failure
fi
