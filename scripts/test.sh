#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Tests that need a display
# run under a virtual X server when there is none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build="${VELTRANE_BUILD:-$root/build}"
run=()
if [ -z "${DISPLAY:-}" ]; then run=(xvfb-run -a); fi
if [ -x "$root/scripts/fuzz.sh" ]; then bash "$root/scripts/fuzz.sh"; fi
cd "$build"
"${run[@]}" ctest --output-on-failure --parallel "$(nproc)" --timeout 300
