#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Tests that need a display
# run under a virtual X server when there is none; tests that play sounds play them on
# OpenAL Soft's silent null output, whether the machine has a sound device or not.
set -euo pipefail
export ALSOFT_DRIVERS=null
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build="${VELTRANE_BUILD:-$root/build}"
run=()
if [ -z "${DISPLAY:-}" ]; then run=(xvfb-run -a); fi
if [ -x "$root/scripts/fuzz.sh" ]; then bash "$root/scripts/fuzz.sh"; fi
cd "$build"
"${run[@]}" ctest --output-on-failure --parallel "$(nproc)" --timeout 300
