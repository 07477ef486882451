#!/usr/bin/env bash
# Runs the script fuzzer (Tests/Lua/fuzz.lua) in the sanitizer build for longer than CI
# does: seed after seed from a first seed, until VELTRANE_FUZZ_SECONDS (default 600)
# have passed. The first seed is the argument, or one drawn from the clock, past the
# seeds CI runs. A failed seed is printed with its actions; it replays with
#   bash scripts/fuzz-scripts.sh SEED 0
# (a second argument of 0 runs that one seed alone). VELTRANE_FUZZ_CHECKS and
# VELTRANE_FUZZ_TRACE pass through (Tests/Lua/fuzz.lua says what they do).
# VELTRANE_FUZZ_OPTIMISED=1 runs it in the optimised build players run (build/) instead,
# where a freed entity's block goes to the next entity at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${VELTRANE_FUZZ_OPTIMISED:-}" ]; then
  build="${VELTRANE_BUILD:-$root/build}"
  VELTRANE_BUILD="$build" bash "$root/scripts/build.sh" -DVELTRANE_TESTS=ON LuaTestRunner
else
  build="${VELTRANE_ASAN_BUILD:-$root/build-asan}"
  VELTRANE_BUILD="$build" bash "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=Debug \
    -DVELTRANE_SANITIZE=address,undefined -DVELTRANE_BENCH=OFF -DVELTRANE_SAMPLES=OFF LuaTestRunner
fi
first="${1:-$(( $(date +%s) % 1000000 + 1000 ))}"
seconds="${2:-${VELTRANE_FUZZ_SECONDS:-600}}"
run=()
if [ -z "${DISPLAY:-}" ]; then run=(xvfb-run -a); fi
echo "script fuzzer: from seed $first for $seconds seconds"
# The same sanitizer settings as the suite's (scripts/test.sh).
ALSOFT_DRIVERS=null MESA_SHADER_CACHE_DISABLE=true ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 \
  LSAN_OPTIONS="suppressions=$root/Tests/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1 \
  VELTRANE_FUZZ_SEEDS="$first" VELTRANE_FUZZ_SECONDS="$seconds" \
  "${run[@]}" "$build/Tests/Lua/LuaTestRunner" "$root/Tests/Lua/fuzz.lua"
