#!/bin/sh
# Fuzzes the script compiler and the stage map reader: builds squirrel/fuzz/fuzz_compile.cpp with
# the engine sources, and game/stage/fuzz/fuzz_map.cpp with the map reader, under libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer into build-fuzz/, seeds their corpora with the
# language test scripts and the benchmark scripts, and with the map.dat fixtures, and runs them.
#
#   sh tools/fuzz.sh [seconds]        (no argument: run both at once until stopped; with one,
#                                      each target in turn for that many seconds)
#
# Crashing inputs land in build-fuzz/crashes/ (build-fuzz/crashes-map/ for the map reader);
# replay one with
#   build-fuzz/fuzz_compile build-fuzz/crashes/<file>
# FUZZ_JOBS=N runs N fuzzing processes in parallel (libFuzzer's -fork mode).
# FUZZ_TARGETS="compile map" chooses the targets (both by default).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-fuzz"
harness="$root/squirrel/fuzz/fuzz_compile.cpp"
CXX=${CXX_FUZZ:-clang++}
seconds=${1:-}

if [ ! -f "$harness" ]; then
  echo "fuzz: $harness does not exist yet" >&2
  exit 1
fi
if ! command -v "$CXX" >/dev/null 2>&1; then
  echo "fuzz: $CXX not found (install the packages of tools/fuzz-packages.txt)" >&2
  exit 1
fi

mkdir -p "$out/obj" "$out/corpus" "$out/crashes" "$out/corpus-map" "$out/crashes-map"

# The harness may use the standard library too; link it only when it does.
sources="$root/squirrel/src/*.cpp"
if grep -q '#include *"sqstd' "$harness"; then
  sources="$sources $root/squirrel/stdlib/*.cpp"
fi

flags="-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined"
includes="-I$root/squirrel/include -I$root/squirrel/src -I$root/squirrel/stdlib"

# Compile in parallel; an object is rebuilt when its source or any engine header is newer.
objname() { echo "$out/obj/$(basename "$(dirname "$1")")_$(basename "$1").o"; }
newest_header=$(ls -t "$root"/squirrel/src/*.h "$root"/squirrel/include/*.h "$root"/squirrel/stdlib/*.h 2>/dev/null | head -n 1)
echo "fuzz: compiling the engine"
ls $sources "$harness" | xargs -P "$(nproc)" -I{} sh -c '
  src="$1"; out="$2"; header="$3"; shift 3
  obj="$out/obj/$(basename "$(dirname "$src")")_$(basename "$src").o"
  [ -f "$obj" ] && [ "$obj" -nt "$src" ] && [ "$obj" -nt "$header" ] && exit 0
  "$@" -fsanitize=fuzzer-no-link -c "$src" -o "$obj"' sh {} "$out" "$newest_header" $CXX $flags $includes
objects=""
for src in $sources "$harness"; do
  objects="$objects $(objname "$src")"
done
$CXX $flags -fsanitize=fuzzer $objects -o "$out/fuzz_compile"

# Seed the corpus with every script we have (existing corpus entries are kept); squirrel/fuzz/seeds
# holds programs that re-enter the machine from natives (calls, metamethods, sort comparators,
# generators and threads) nested deep, where frames and stacks grow under a running native.
for f in "$root"/tests/squirrel/*/*.nut "$root"/tests/squirrel/stdlib/*.nut "$root"/bench/pairs/*.nut \
         "$root"/squirrel/fuzz/seeds/*.nut; do
  [ -f "$f" ] || continue
  cp -n "$f" "$out/corpus/$(echo "$f" | sed "s|^$root/||; s|/|_|g")" 2>/dev/null || true
done

# The language's words and operators help the mutator build plausible programs; the natives that
# call back into the machine are among them.
dict="$out/squirrel.dict"
: >"$dict"
for w in break case catch class clone const constructor continue default delegate delete do else \
         enum extends false for foreach function if in instanceof local null parent resume return \
         static switch this throw true try typeof vargc vargv while yield base _get _set _newslot \
         _delslot _add _sub _mul _div _modulo _unm _typeof _cmp _call _cloned _nexti _tostring \
         _inherited _newmember weakref getstatus wakeup suspend newthread collectgarbage \
         call pcall acall pacall bindenv sort seterrorhandler tostring; do
  printf '"%s"\n' "$w" >>"$dict"
done
for w in '::' '<-' '</' '/>' '...' '>>>' '<<' '>>' '==' '!=' '<=' '>=' '&&' '||' '++' '--' '+=' \
         '-=' '*=' '/=' '%=' '@"' '0x' '1.e'; do
  printf '"%s"\n' "$w" >>"$dict"
done

# The map reader: its own sources only (it knows no files, textures or log).
map_harness="$root/game/stage/fuzz/fuzz_map.cpp"
echo "fuzz: compiling the map reader"
$CXX $flags -fsanitize=fuzzer -I"$root" "$map_harness" "$root/game/stage/MapReader.cpp" \
  "$root/platform/Utf8.cpp" -o "$out/fuzz_map"
for f in "$root"/tests/game/stage/maps/*.dat; do
  [ -f "$f" ] || continue
  cp -n "$f" "$out/corpus-map/$(basename "$f")" 2>/dev/null || true
done
map_dict="$out/map.dict"
: >"$map_dict"
for w in ';' '*' 'm ' 'u ' 'o ' 'O ' 'U ' 'w ' 'h ' 't ' 'l ' 'i ' 'c ' ' -1' ' 4194304' ' 1e39' \
         ' 2147483648' '.5'; do
  printf '"%s"\n' "$w" >>"$map_dict"
done

common="-timeout=10 -rss_limit_mb=2048"
if [ -n "$seconds" ]; then
  common="$common -max_total_time=$seconds"
fi
if [ -n "${FUZZ_JOBS:-}" ]; then
  common="$common -fork=$FUZZ_JOBS -ignore_crashes=1"
fi
run_compile() {
  ./fuzz_compile -artifact_prefix="$out/crashes/" -dict="$dict" -max_len=8192 $common corpus
}
run_map() {
  ./fuzz_map -artifact_prefix="$out/crashes-map/" -dict="$map_dict" -max_len=4096 $common corpus-map
}

targets=${FUZZ_TARGETS:-compile map}
echo "fuzz: running $targets (crashes go to $out/crashes/ and $out/crashes-map/)"
cd "$out"
if [ -n "$seconds" ]; then
  status=0
  for t in $targets; do
    "run_$t" || status=$?
  done
  exit $status
fi
# Until stopped: every target at once; stopping this script stops them all.
pids=""
trap 'kill $pids 2>/dev/null' EXIT INT TERM
for t in $targets; do
  "run_$t" &
  pids="$pids $!"
done
wait
