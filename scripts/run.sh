#!/usr/bin/env bash
# Installs what is missing, builds, and runs the sample game from its own folder.
# Without a display it runs under a virtual X server and ends by itself after a few
# seconds (+frames); extra arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build="${VELTRANE_BUILD:-$root/build}"
run=()
args=()
if [ -z "${DISPLAY:-}" ]; then
  run=(xvfb-run -a)
  args=(+frames 120)
fi
cd "$build/Samples/Game"
exec "${run[@]}" ./veltrane "${args[@]}" "$@"
