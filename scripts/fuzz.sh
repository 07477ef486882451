#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for a short,
# bounded time on a small seed corpus generated here. A crash fails the script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VELTRANE_FUZZ_BUILD:-$root/build-fuzz}"
seconds="${VELTRANE_FUZZ_SECONDS:-30}"
sanitize="-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-omit-frame-pointer"

echo "Building the fuzzers"
time {
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" \
  -DVELTRANE_FUZZ=ON -DVELTRANE_BENCH=OFF >/dev/null
cmake --build "$build" --target PackageFuzz BankFuzz TextureFileFuzz TextureCorpus WaveFileFuzz WaveCorpus \
  SurfaceBlockFuzz SurfaceCorpus FontFuzz ScriptPropertiesFuzz ModelFileFuzz EntityFileFuzz ModelCorpus \
  SceneFileFuzz SceneCorpus ShapeFileFuzz ShapeCorpus --parallel "${VELTRANE_JOBS:-$(nproc)}"
}

corpus="$build/corpus"
rm -rf "$corpus"
mkdir -p "$corpus/package" "$corpus/bank" "$corpus/texture" "$corpus/wave" "$corpus/surface" "$corpus/font" "$corpus/script" \
  "$corpus/model" "$corpus/entity" "$corpus/scene" "$corpus/shape"
"$build/Tests/Fuzz/TextureCorpus" "$corpus/texture"
"$build/Tests/Fuzz/WaveCorpus" "$corpus/wave"
"$build/Tests/Fuzz/SurfaceCorpus" "$corpus/surface"
"$build/Tests/Fuzz/ModelCorpus" "$corpus/model" "$corpus/entity"
"$build/Tests/Fuzz/SceneCorpus" "$corpus/scene"
"$build/Tests/Fuzz/ShapeCorpus" "$corpus/shape"
# The default font, whose glyphs the fuzzer bends into broken outlines and tables.
cp /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf "$corpus/font/"
python3 - "$corpus" <<'PY'
import os, struct, sys, zipfile, zlib
corpus = sys.argv[1]
def archive(name, entries, method):
    path = os.path.join(corpus, "package", name)
    with zipfile.ZipFile(path, "w", method) as z:
        for entry, data in entries:
            z.writestr(entry, data)
archive("stored.zip", [("Scripts/", b""), ("Scripts/App.lua", b"print('hi')\n"), ("empty.txt", b"")], zipfile.ZIP_STORED)
archive("deflated.zip", [("a.txt", b"a" * 300), ("B/c.bin", bytes(range(256)))], zipfile.ZIP_DEFLATED)
archive("empty.zip", [], zipfile.ZIP_STORED)
for name, data in [("text", b"hello hello hello"), ("zeros", bytes(4096)), ("nothing", b"")]:
    with open(os.path.join(corpus, "bank", name), "wb") as f:
        f.write(struct.pack("<I", len(data)) + zlib.compress(data))
with open(os.path.join(corpus, "script", "door.lua"), "wb") as f:
    f.write(b'Script.speed = 2.5 --float Speed\r\nScript.target = nil --Entity\n--Script.off = 1 --int\n'
            b'Script.pair = "a=b" --string\nScript.q = "x--y" --string\nfunction Script:Start() end\n')
# The default font with fewer units per em, every glyph the larger for it: a quarter
# makes glyphs that each fit the largest atlas at 200 points but together do not; a
# 128th makes glyphs that outgrow it at 200 points and fill it in a few at 12.
with open(os.path.join(corpus, "font", "LiberationSans-Regular.ttf"), "rb") as f:
    font = f.read()
tables = range(12, 12 + 16 * struct.unpack(">H", font[4:6])[0], 16)
head = next(struct.unpack(">I", font[t + 8:t + 12])[0] for t in tables if font[t:t + 4] == b"head")
units = struct.unpack(">H", font[head + 18:head + 20])[0]
for divisor in (4, 128):
    damaged = bytearray(font)
    struct.pack_into(">H", damaged, head + 18, units // divisor)
    with open(os.path.join(corpus, "font", "units-%d.ttf" % divisor), "wb") as f:
        f.write(damaged)
PY

run=(-max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1)
cd "$build"
# The fuzzers run side by side, as many at once as there are jobs: each is one process on
# one core for its bounded time. Each one's output goes to its own log, shown when it
# ends; any that fails fails the script once all have ended.
jobs="${VELTRANE_JOBS:-$(nproc)}"
logs="$build/fuzz-logs"
rm -rf "$logs"
mkdir -p "$logs"
failed=0
running=0
builder=
built=0
finish() {
  local status=0 ended
  wait -n -p ended || status=$?
  if [ "$ended" = "$builder" ]; then
    builder=
    built=$status
    return
  fi
  running=$((running - 1))
  [ "$status" -eq 0 ] || failed=1
}
fuzz() {
  local name=$1
  shift
  while [ "$running" -ge "$jobs" ]; do finish; done
  ( if "$@" > "$logs/$name.log" 2>&1; then status=0; else status=$?; fi
    cat "$logs/$name.log"
    [ "$status" -eq 0 ] || echo "Fuzzer $name failed with status $status"
    exit "$status" ) &
  running=$((running + 1))
}
fuzz package "$build/Tests/Fuzz/PackageFuzz" "${run[@]}" "$corpus/package"
fuzz bank "$build/Tests/Fuzz/BankFuzz" "${run[@]}" "$corpus/bank"
fuzz texture "$build/Tests/Fuzz/TextureFileFuzz" "${run[@]}" "$corpus/texture"
fuzz wave "$build/Tests/Fuzz/WaveFileFuzz" "${run[@]}" "$corpus/wave"
fuzz surface "$build/Tests/Fuzz/SurfaceBlockFuzz" "${run[@]}" "$corpus/surface"
# A font file is larger than the other inputs; a size limit below it would only cut it.
# Each of an input's four loads costs at most what the largest atlas for its size holds
# (2048 pixels a side up to 200 points): under half a second of this build's time and a
# few tens of megabytes, whatever the file claims. Ten seconds leave room for a busy
# machine; 256 MB is the bound on memory, with a quarantine of freed memory small enough
# that the atlases and glyphs of earlier inputs do not count against it.
fuzz font env ASAN_OPTIONS=quarantine_size_mb=64 "$build/Tests/Fuzz/FontFuzz" "${run[@]}" -max_len=400000 -timeout=10 \
  -rss_limit_mb=256 "$corpus/font"
fuzz script "$build/Tests/Fuzz/ScriptPropertiesFuzz" "${run[@]}" "$corpus/script"
fuzz model "$build/Tests/Fuzz/ModelFileFuzz" "${run[@]}" "$corpus/model"
# "Invalid class id N" is thrown out of the entity reader, which leaves what it made.
fuzz entity env ASAN_OPTIONS=detect_leaks=0 "$build/Tests/Fuzz/EntityFileFuzz" "${run[@]}" -detect_leaks=0 "$corpus/entity"
fuzz scene "$build/Tests/Fuzz/SceneFileFuzz" "${run[@]}" "$corpus/scene"
fuzz shape "$build/Tests/Fuzz/ShapeFileFuzz" "${run[@]}" "$corpus/shape"
# What the texture, model, scene and shape fuzzers kept is loaded the whole way through the
# graphics driver by the engine's loaders, under a display: in the sanitizer build that
# the suite runs in (scripts/test.sh builds the rest of it next), with the suite's settings.
# The loaders' build starts once a core has no fuzzer left to run, at the lowest priority,
# so that it takes only the time the last fuzzers leave.
main="${VELTRANE_ASAN_BUILD:-$root/build-asan}"
while [ "$running" -ge "$jobs" ]; do finish; done
VELTRANE_BUILD="$main" nice -n 19 bash "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=Debug \
  -DVELTRANE_SANITIZE=address,undefined -DVELTRANE_BENCH=OFF -DVELTRANE_SAMPLES=OFF \
  TextureLoadCorpus ModelLoadCorpus SceneLoadCorpus ShapeLoadCorpus > "$logs/loaders.log" 2>&1 &
builder=$!
while [ "$running" -gt 0 ]; do finish; done
if [ -n "$builder" ]; then wait "$builder" || built=$?; fi
cat "$logs/loaders.log"
[ "$failed" -eq 0 ] || exit 1
[ "$built" -eq 0 ] || exit "$built"
display=()
if [ -z "${DISPLAY:-}" ]; then display=(xvfb-run -a); fi
leaks=1
load() {
  ALSOFT_DRIVERS=null MESA_SHADER_CACHE_DISABLE=true ASAN_OPTIONS=detect_leaks=$leaks:intercept_tls_get_addr=0 \
    LSAN_OPTIONS="suppressions=$root/Tests/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1 "${display[@]}" "$@"
}
load "$main/Tests/TextureLoadCorpus" "$corpus/texture"
load "$main/Tests/ModelLoadCorpus" "$corpus/model" mdl
# As in its fuzzer, "Invalid class id N" leaves what the entity reader made; so does a
# scene's fatal error what its load made.
leaks=0 load "$main/Tests/ModelLoadCorpus" "$corpus/entity" ser
# Scenes are built whole into a fresh world each.
leaks=0 load "$main/Tests/SceneLoadCorpus" "$corpus/scene"
load "$main/Tests/ShapeLoadCorpus" "$corpus/shape"
