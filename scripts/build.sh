#!/usr/bin/env bash
# Configures and builds the engine, its tests, benchmarks and sample game into build/
# (or $VELTRANE_BUILD). Arguments starting with -D are passed to CMake (they override
# the defaults here); any other argument names a target to build instead of all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VELTRANE_BUILD:-$root/build}"
options=()
targets=()
for argument in "$@"; do
  case "$argument" in
    -D*) options+=("$argument") ;;
    *) targets+=(--target "$argument") ;;
  esac
done
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build "$build" --parallel "${VELTRANE_JOBS:-$(nproc)}" "${targets[@]}"
