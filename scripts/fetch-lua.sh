#!/usr/bin/env bash
# Fetches Debian's lua5.1 source package into .deps/lua5.1 and widens the chunk-id
# size so that Lua's own error positions carry whole script paths. The system's apt
# configuration is left alone: the source list and apt state live in a private folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dest="$root/.deps/lua5.1"
if [ -f "$dest/.ready" ]; then exit 0; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/src"

# Follow the mirror the system itself uses.
uri=$(grep -h -m1 -E '^URIs:' /etc/apt/sources.list.d/debian.sources 2>/dev/null | awk '{print $2}' || true)
[ -n "$uri" ] || uri=$(grep -h -m1 -E '^deb ' /etc/apt/sources.list 2>/dev/null | awk '{print $2}' || true)
[ -n "$uri" ] || uri=http://deb.debian.org/debian
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri bookworm main" > "$work/sources.list"

opts=(-o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/none"
      -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "Dir::State::status=/var/lib/dpkg/status" -o "APT::Sandbox::User=root")
apt-get "${opts[@]}" -qq update
(cd "$work/src" && apt-get "${opts[@]}" -qq source lua5.1 >/dev/null)

src=$(find "$work/src" -maxdepth 1 -type d -name 'lua5.1-*' | head -n 1)
[ -n "$src" ] || { echo "lua5.1 source package not found" >&2; exit 1; }
sed -i -E 's/^#define LUA_IDSIZE[[:space:]]+60$/#define LUA_IDSIZE\t1024/' "$src/src/luaconf.h"
grep -q 'define LUA_IDSIZE.1024' "$src/src/luaconf.h" || { echo "could not set LUA_IDSIZE" >&2; exit 1; }

rm -rf "$dest"
mkdir -p "$(dirname "$dest")"
cp -r "$src" "$dest"
touch "$dest/.ready"
