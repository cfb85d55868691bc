#!/usr/bin/env bash
# The sanitizer runs of CI: unit and thread tests under ASan+UBSan, thread tests under TSan, and
# every fuzz target for a short, fixed time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs" -L 'unit|threads' --timeout 600

cmake --preset tsan
cmake --build --preset tsan -j "$jobs"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build/tsan --output-on-failure -L threads --timeout 600

if [ -d fuzz ] && ls fuzz/*.cpp >/dev/null 2>&1; then
  cmake --preset fuzz
  cmake --build --preset fuzz -j "$jobs"
  for target in build/fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus="fuzz/corpus/${name#fuzz_}"
    work=$(mktemp -d)
    [ -d "$corpus" ] && cp -r "$corpus/." "$work/"
    echo "fuzzing $name for 60 s"
    "$target" -max_total_time=60 -rss_limit_mb=2048 -timeout=10 "$work"
    rm -rf "$work"
  done
fi
