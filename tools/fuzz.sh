#!/bin/sh
# Fuzzes the script compiler: builds squirrel/fuzz/fuzz_compile.cpp with the engine sources under
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer into build-fuzz/, seeds the corpus
# with the language test scripts and the benchmark scripts, and runs it.
#
#   sh tools/fuzz.sh [seconds]        (no argument: run until stopped)
#
# Crashing inputs land in build-fuzz/crashes/; replay one with
#   build-fuzz/fuzz_compile build-fuzz/crashes/<file>
# FUZZ_JOBS=N runs N fuzzing processes in parallel (libFuzzer's -fork mode).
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

mkdir -p "$out/obj" "$out/corpus" "$out/crashes"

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
for f in "$root"/tests/squirrel/*/*.nut "$root"/tests/sqstdlib/*.nut "$root"/bench/pairs/*.nut \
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

set -- -artifact_prefix="$out/crashes/" -dict="$dict" -max_len=8192 -timeout=10 -rss_limit_mb=2048
if [ -n "$seconds" ]; then
  set -- "$@" -max_total_time="$seconds"
fi
if [ -n "${FUZZ_JOBS:-}" ]; then
  set -- "$@" -fork="$FUZZ_JOBS" -ignore_crashes=1
fi
echo "fuzz: running (crashes go to $out/crashes/)"
cd "$out"
exec ./fuzz_compile "$@" corpus
