#!/usr/bin/env bash
# Builds the tests labelled threads, network or debugger with the thread sanitizer
# into build-tsan/ and runs them, each test program in one process: a process of this
# build takes seconds to start, far longer than most cases. The first data race fails
# its test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VELTRANE_TSAN_BUILD:-$root/build-tsan}"
echo "Building the thread-sanitizer build"
time VELTRANE_BUILD="$build" bash "$root/scripts/build.sh" -DVELTRANE_SANITIZE=thread -DVELTRANE_TEST_PROCESSES=program \
  -DVELTRANE_BENCH=OFF -DVELTRANE_SAMPLES=OFF LabelledTests
run=()
if [ -z "${DISPLAY:-}" ]; then run=(xvfb-run -a); fi
cd "$build"
# Races inside system libraries are suppressed (the list says which and why).
# The cases that meet hundreds of bodies with triangles through Bullet alone, on this
# thread, take this build five minutes of a 2-core machine where the others take two, and
# run on no other thread: the other builds run them.
GTEST_FILTER='-BulletTrianglesTest.*WithBulletsOwnContacts' \
TSAN_OPTIONS="halt_on_error=1 suppressions=$root/Tests/tsan.supp" "${run[@]}" ctest --output-on-failure --parallel "${VELTRANE_JOBS:-$(nproc)}" --timeout 300 -L '^(threads|network|debugger)$'
