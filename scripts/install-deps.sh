#!/usr/bin/env bash
# Installs every Debian package the engine, its tests and benchmarks need, then the
# Lua sources. Idempotent: packages already present are not fetched again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build ccache pkg-config dpkg-dev clang libclang-rt-14-dev python3
  libgtest-dev libgmock-dev libbenchmark-dev libglm-dev
  libtolua++5.1-dev tolua++ liblua5.1-0-dev
  zlib1g-dev libminizip-dev libfreetype-dev
  libbullet-dev libbullet-extras-dev librecast-dev libenet-dev libopenal-dev
  libsdl2-dev libglew-dev libgl-dev libgl1-mesa-dri mesa-utils xvfb xauth
  fonts-liberation
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

bash "$root/scripts/fetch-lua.sh"
