#!/usr/bin/env bash
# Installs what is missing, builds, and runs what the engine has so far.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build="${VELTRANE_BUILD:-$root/build}"
for bench in "$build"/Bench/Bench*; do
  [ -x "$bench" ] && "$bench" --benchmark_min_time=0.05
done
