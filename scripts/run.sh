#!/usr/bin/env bash
# Installs what is missing, builds, and runs the sample game from its own folder, saving
# its last frame as build/SampleGame.png.
# Without a display it runs under a virtual X server and ends by itself after a few
# seconds (+frames); extra arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build="${VELTRANE_BUILD:-$root/build}"
run=()
# The last frame shown is saved beside the build, for a look after a run without a display.
args=(+screenshot "$build/SampleGame.png")
if [ -z "${DISPLAY:-}" ]; then
  run=(xvfb-run -a)
  args+=(+frames 200)
fi
# Without a sound device OpenAL Soft cannot start, and the first sound would end the
# game: its null output plays silently instead.
if [ -z "${ALSOFT_DRIVERS:-}" ] && ! compgen -G "/dev/snd/pcmC*p" >/dev/null && [ -z "${PULSE_SERVER:-}" ] &&
  [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ]; then
  export ALSOFT_DRIVERS=null
fi
cd "$build/Samples/Game"
exec "${run[@]}" ./veltrane "${args[@]}" "$@"
