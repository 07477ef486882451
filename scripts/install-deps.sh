#!/usr/bin/env bash
# Installs every Debian package the engine, its tests and benchmarks need, then the
# Lua sources. Idempotent: on a machine already set up it touches no network.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build ccache pkg-config dpkg-dev clang libclang-rt-14-dev python3
  libgtest-dev libgmock-dev libbenchmark-dev libglm-dev
  libtolua++5.1-dev liblua5.1-0-dev
  zlib1g-dev libminizip-dev libfreetype-dev
  libbullet-dev libbullet-extras-dev librecast-dev libenet-dev libopenal-dev
  libsdl2-dev libglew-dev libgl-dev libgl1-mesa-dri mesa-utils xvfb xauth
  fonts-liberation
)

# Names are exact package names: apt-get would read a name such as "tolua++" as a
# pattern or an action and install something else, and the name would stay missing.
missing=()
find_missing() {
  missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
}

find_missing
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
  find_missing
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Error: still not installed: ${missing[*]}" >&2
    exit 1
  fi
fi

bash "$root/scripts/fetch-lua.sh"
