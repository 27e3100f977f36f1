#!/bin/sh
# Paired benchmarks: our engine on NAME.nut against lua5.4 on NAME.lua.
#
#   sh bench/run.sh <path-to-sq> [pair...]
#
# Each pair runs alternately (ours, lua, ours, lua, ...) for ROUNDS rounds (default 5); the table
# shows the median wall time of each side, their ratio against the pair's target, and the peak
# resident memory of each side against the memory target. Both programs must print the pair's
# expected line, otherwise the run fails.
#
# The pairs come from the shared benchmark folder beside the checkout when it is there, else from
# the copy in bench/pairs/. Afterwards every bench/*.bench.sh is run as `sh FILE <path-to-sq>`,
# so further measurements can be added without touching this script.
#
# Exit status: 1 when a program is missing or prints a wrong result; with BENCH_STRICT=1 also
# when a pair misses its speed or memory target.
set -u

if [ $# -lt 1 ]; then
  echo "usage: sh bench/run.sh <path-to-sq> [pair...]" >&2
  exit 2
fi
SQ=$1
shift
ROUNDS=${ROUNDS:-5}
LUA=${LUA:-lua5.4}
TIME=/usr/bin/time
MEM_TARGET=1.5

here=$(cd "$(dirname "$0")" && pwd)
case $SQ in
  /*) ;;
  *) SQ=$(pwd)/$SQ ;;
esac

top=$(git -C "$here" rev-parse --show-toplevel 2>/dev/null || echo "$here/..")
pairs="$here/pairs"
if [ -f "$top/../shared/bench/fib.nut" ] && [ -f "$top/../shared/bench/fib.lua" ]; then
  pairs=$(cd "$top/../shared/bench" && pwd)
fi
expected_file="$here/pairs/expected.txt"

if [ ! -x "$SQ" ]; then
  echo "bench: runner not found: $SQ" >&2
  exit 1
fi
if ! command -v "$LUA" >/dev/null 2>&1; then
  echo "bench: $LUA not found (install the packages of tools/bench-packages.txt)" >&2
  exit 1
fi
if [ ! -x "$TIME" ]; then
  echo "bench: $TIME not found (Debian package 'time')" >&2
  exit 1
fi

if [ $# -gt 0 ]; then
  names="$*"
else
  names=$(cut -f1 "$expected_file")
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

now_ns() { date +%s%N; }

# run_one <tag> <program> <script>: appends "seconds peakKB" to $work/<tag>.times and
# keeps the program's output in $work/<tag>.out.
run_one() {
  tag=$1
  prog=$2
  script=$3
  start=$(now_ns)
  (cd "$pairs" && "$TIME" -f "%M" -o "$work/$tag.mem" "$prog" "$script" >"$work/$tag.out" 2>"$work/$tag.err")
  status=$?
  end=$(now_ns)
  kb=$(tail -n 1 "$work/$tag.mem")
  echo "$start $end $kb" | awk '{ printf "%.4f %d\n", ($2 - $1) / 1e9, $3 }' >>"$work/$tag.times"
  return $status
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) { print "nan"; exit } if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
peak() { sort -n | tail -n 1; }

failed=0
missed=0
printf '%-11s %9s %9s %7s %7s %10s %10s %7s %7s  %s\n' \
  pair "ours(s)" "lua(s)" ratio target "ours(KB)" "lua(KB)" "mem" target result
for name in $names; do
  want=$(awk -F '\t' -v n="$name" '$1 == n { print $2 }' "$expected_file")
  if [ -z "$want" ] || [ ! -f "$pairs/$name.nut" ] || [ ! -f "$pairs/$name.lua" ]; then
    echo "bench: unknown pair '$name'" >&2
    failed=1
    continue
  fi
  case $name in
    tables | strings) target=1.0 ;;
    concat) target=5.0 ;;
    *) target=2.0 ;;
  esac
  rm -f "$work"/ours.* "$work"/lua.*
  ok=1
  r=0
  while [ $r -lt "$ROUNDS" ]; do
    run_one ours "$SQ" "$name.nut" || ok=0
    [ "$(cat "$work/ours.out")" = "$want" ] || ok=0
    run_one lua "$LUA" "$name.lua" || ok=0
    [ "$(cat "$work/lua.out")" = "$want" ] || ok=0
    [ $ok = 1 ] || break
    r=$((r + 1))
  done
  if [ $ok = 0 ]; then
    printf '%-11s wrong result\n' "$name"
    printf '  expected: %s\n  ours:     %s\n  lua:      %s\n' "$want" \
      "$(head -c 300 "$work/ours.out" 2>/dev/null | head -n 3)" "$(head -c 300 "$work/lua.out" 2>/dev/null | head -n 3)"
    [ -s "$work/ours.err" ] && sed -n '1,5s/^/  stderr: /p' "$work/ours.err"
    failed=1
    continue
  fi
  t_ours=$(cut -d' ' -f1 "$work/ours.times" | median)
  t_lua=$(cut -d' ' -f1 "$work/lua.times" | median)
  m_ours=$(cut -d' ' -f2 "$work/ours.times" | peak)
  m_lua=$(cut -d' ' -f2 "$work/lua.times" | peak)
  line=$(awk -v a="$t_ours" -v b="$t_lua" -v t="$target" -v ma="$m_ours" -v mb="$m_lua" -v mt="$MEM_TARGET" 'BEGIN {
    ratio = (b > 0) ? a / b : 0
    mratio = (mb > 0) ? ma / mb : 0
    pass = (ratio <= t && mratio <= mt) ? "pass" : "FAIL"
    printf "%9.3f %9.3f %7.2f %7.1f %10d %10d %7.2f %7.1f  %s", a, b, ratio, t, ma, mb, mratio, mt, pass
  }')
  printf '%-11s %s\n' "$name" "$line"
  case $line in
    *FAIL) missed=1 ;;
  esac
done

for extra in "$here"/*.bench.sh; do
  [ -f "$extra" ] || continue
  echo
  echo "== $(basename "$extra")"
  sh "$extra" "$SQ" || failed=1
done

if [ -x "$(dirname "$SQ")/bind_bench" ]; then echo; echo "== bind_bench"; "$(dirname "$SQ")/bind_bench" || missed=1; fi
[ $failed = 0 ] || exit 1
if [ "${BENCH_STRICT:-0}" = 1 ] && [ $missed = 1 ]; then
  exit 1
fi
exit 0
