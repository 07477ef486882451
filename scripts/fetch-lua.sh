#!/usr/bin/env bash
# Fetches Debian's lua5.1 source package into a cache folder of the system, outside
# any clone, so that every clone on this machine builds offline (the build configures
# its own copy: cmake/Dependencies.cmake).
# The source entry is derived from the system's own apt configuration: the entry
# that provides the lua5.1 binary package, as a deb-src line. That configuration is
# left alone: the source list and apt state live in a private folder.
set -euo pipefail
dest="${VELTRANE_LUA_CACHE:-/var/cache/veltrane/lua5.1}"
if [ -f "$dest/.ready" ]; then exit 0; fi

# "<site> <suite> <component>" of the configured entry that provides the lua5.1 binary.
origin() {
  apt-cache madison lua5.1 | awk -F' [|] ' '$3 ~ / Packages$/ {
    split($3, f, " "); split(f[2], sc, "/"); print f[1], sc[1], sc[2]; exit }'
}

# The configured entry ("file:number") an index of that site, suite and component comes from.
entry() {
  apt-get indextargets --format '$(SITE) $(RELEASE) $(COMPONENT) $(SOURCESENTRY)' |
    awk -v want="$1 $2 $3" '$1 " " $2 " " $3 == want { print $4; exit }'
}

# The entry as a deb-src entry of one suite and component, in the entry's own format,
# keeping its options (the signing key in particular).
source_entry() {
  local file=${1%:*} number=${1##*:} site=$2 suite=$3 component=$4
  if [[ $file == *.sources ]]; then
    awk -v n="$number" -v site="$site" -v suite="$suite" -v component="$component" '
      /^[[:space:]]*#/ { next }
      /^[[:space:]]*$/ { if (open) { stanza++; open = 0 } next }
      { open = 1 }
      stanza + 1 != n { next }
      /^[^[:space:]]/ { skip = 0 }
      skip { next }
      /^Types:/ { print "Types: deb-src"; skip = 1; next }
      /^URIs:/ { print "URIs: " site; skip = 1; next }
      /^Suites:/ { print "Suites: " suite; skip = 1; next }
      /^Components:/ { print "Components: " component; skip = 1; next }
      { print }' "$file"
  else
    sed -n "${number}p" "$file" |
      sed -E 's/^[[:space:]]*deb[[:space:]]+(\[[^]]*\][[:space:]]+)?.*$/deb-src \1/' |
      sed -E "s|\$|$site $suite $component|"
  fi
}

found=$(origin)
if [ -z "$found" ]; then
  # Package lists were never fetched on this machine (or were cleaned).
  apt-get update -qq
  found=$(origin)
fi
[ -n "$found" ] || { echo "Error: no configured package source provides lua5.1" >&2; exit 1; }
read -r site suite component <<<"$found"
configured=$(entry "$site" "$suite" "$component")
[ -n "$configured" ] || { echo "Error: no configured entry for $site $suite $component" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/parts" "$work/lists/partial" "$work/cache/archives/partial" "$work/src"
list="$work/parts/lua.list"
[[ ${configured%:*} == *.sources ]] && list="$work/parts/lua.sources"
source_entry "$configured" "$site" "$suite" "$component" >"$list"

opts=(-o "Dir::Etc::SourceList=$work/none.list" -o "Dir::Etc::SourceParts=$work/parts"
      -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "Dir::State::status=/var/lib/dpkg/status" -o "APT::Sandbox::User=root")
apt-get "${opts[@]}" -qq update
(cd "$work/src" && apt-get "${opts[@]}" -qq source lua5.1 >/dev/null)

src=$(find "$work/src" -maxdepth 1 -type d -name 'lua5.1-*' | head -n 1)
[ -n "$src" ] || { echo "Error: lua5.1 source package not found" >&2; exit 1; }

# Moved into place whole, so that an interrupted fetch never leaves a half cache.
mkdir -p "$(dirname "$dest")"
staged="$dest.partial.$$"
cp -r "$src" "$staged"
touch "$staged/.ready"
rm -rf "$dest"
mv "$staged" "$dest"
