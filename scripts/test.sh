#!/usr/bin/env bash
# What CI runs. Installs what is missing; builds the optimised build that players run
# (build/: the program, its sample game, the benchmarks and every test) and runs the whole
# suite there, each test program in one process (see Tests/CMakeLists.txt); then the
# threaded tests under the thread sanitizer (scripts/tsan.sh) and the fuzzers for a short
# while; then builds every test in a Debug build with the address and undefined-behaviour
# sanitizers (build-asan/) and runs the whole suite again there, each test program in one
# process too. Tests that need a display run under a virtual X server when there is none;
# tests that play sounds play them on OpenAL Soft's silent null output, whether the
# machine has a sound device or not.
# VELTRANE_JOBS sets how many compile jobs and tests run at once (default: every core); tests
# that wait for the wall clock run beside them.
set -euo pipefail
export ALSOFT_DRIVERS=null
# Mesa's shader cache runs a thread that the library's exit handler joins just before the
# leak checker stops every thread, which now and then crashed the checker's tracer; the
# tests gain nothing from a cache on disk either.
export MESA_SHADER_CACHE_DISABLE=true
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
# Each build says what it took, by the clock and in processor time, so that a slow phase
# shows in CI's output; each suite's own total is in its last lines.
TIMEFORMAT='%R s wall, %U s user, %S s system'
export TIMEFORMAT
run=()
if [ -z "${DISPLAY:-}" ]; then run=(xvfb-run -a); fi
# Each test takes one of the jobs' cores while it runs, but for those labelled waits, which
# spend their time waiting for the wall clock (sounds played in real time, an X server's
# replies): they run beside the others, up to as many again. Each suite's build folder gets
# the file that tells CTest how many cores there are.
jobs="${VELTRANE_JOBS:-$(nproc)}"
cores() {
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"cores": [{"id": "0", "slots": %d}]}]}\n' "$jobs" > "$1/cores.json"
  schedule=(--parallel $((2 * jobs)) --resource-spec-file "$1/cores.json")
}

# The build players get: its heap hands a freed block to the next object at once, which
# the sanitizers' own allocator never does, so both builds run every test.
echo "Building the optimised build"
time bash "$root/scripts/build.sh" -DVELTRANE_TESTS=ON -DVELTRANE_TEST_PROCESSES=program
optimised="${VELTRANE_BUILD:-$root/build}"
cores "$optimised"
(cd "$optimised" && "${run[@]}" ctest --output-on-failure --timeout 300 "${schedule[@]}")

# The thread-sanitizer run and the fuzzers go next, so that the sanitizer suite's summary
# closes the output.
bash "$root/scripts/tsan.sh"
if [ -x "$root/scripts/fuzz.sh" ]; then bash "$root/scripts/fuzz.sh"; fi

build="${VELTRANE_ASAN_BUILD:-$root/build-asan}"
# A leak's or a crash's report names the case through its stack and the case's "[ RUN ]"
# line; -DVELTRANE_TEST_PROCESSES=case gives each case a process of its own again.
echo "Building the sanitizer build"
time VELTRANE_BUILD="$build" bash "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=Debug \
  -DVELTRANE_SANITIZE=address,undefined -DVELTRANE_BENCH=OFF -DVELTRANE_SAMPLES=OFF -DVELTRANE_TEST_PROCESSES=program
# Leaks are faults too; only those inside system libraries are suppressed (the list says
# which and why). The hostile-argument sweep (Lua.sweep) runs here with the rest.
# The sanitizer's own record of dynamic thread-local blocks, kept by intercepting
# __tls_get_addr, now and then holds a nonsense range for a block of the GL driver, and the
# leak checker's tracer crashes reading it ("Tracer caught signal 11") after the test
# passed. Without the interception the blocks are still found through the thread's own
# block table, which is heap memory the static TLS points to.
suite() {
  (cd "$build" && ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 LSAN_OPTIONS="suppressions=$root/Tests/lsan.supp" \
    UBSAN_OPTIONS=print_stacktrace=1 "${run[@]}" ctest --output-on-failure --timeout 300 "$@")
}
# The leak checker's own tracer now and then crashes at the end of a process that passed
# ("Tracer caught signal 11"), a fault of the sanitizer runtime under load: such tests, and
# only when no test failed for any other reason, run once more.
cores "$build"
if ! suite "${schedule[@]}"; then
  python3 "$root/scripts/tracer-crashes.py" "$build"
  suite --rerun-failed
fi
