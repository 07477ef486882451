#!/usr/bin/env bash
# On a machine already set up, a second run of the set-up downloads nothing: apt-get,
# the only way it downloads, is shadowed by a stub that fails when called. The stub is
# first shown to catch a fetch (the Lua sources, into an empty cache folder).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in apt-get apt; do
  printf '#!/bin/sh\necho "downloads: %s $*" >&2\nexit 1\n' "$tool" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
export PATH="$work/bin:$PATH"
failed=0

if VELTRANE_LUA_CACHE="$work/lua5.1" bash "$root/scripts/fetch-lua.sh" 2>"$work/fetch.err" ||
   ! grep -q '^downloads: apt-get' "$work/fetch.err"; then
  echo "FAIL: fetching into an empty cache did not reach the apt-get stub"; cat "$work/fetch.err"
  failed=1
fi

if ! bash "$root/scripts/install-deps.sh" >"$work/setup.out" 2>&1; then
  echo "FAIL: the second set-up run tried to download"; cat "$work/setup.out"
  failed=1
fi
exit $failed
