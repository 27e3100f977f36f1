#!/bin/sh
# The stage frame benchmark (build/bin/stage_bench beside the runner given), then, when valgrind
# is installed, the instructions per object per frame of each mode as callgrind counts them.
#
#   sh bench/stage.bench.sh <path-to-sq>
set -u
bin=$(dirname "$1")/stage_bench
if [ ! -x "$bin" ]; then
  echo "stage bench: $bin not found" >&2
  exit 1
fi
"$bin" || exit 1
if ! command -v valgrind >/dev/null 2>&1; then
  echo "instructions/object/frame: valgrind is not installed"
  exit 0
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/stagebench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
frames=20
objects=1000
for mode in script native; do
  valgrind --tool=callgrind --callgrind-out-file="$work/$mode.out" --collect-atstart=no \
    --toggle-collect='StageBench::CStage::Frame()' "$bin" "$frames" --mode "$mode" --quiet \
    >/dev/null 2>"$work/$mode.err" || { echo "stage bench: callgrind run failed" >&2; exit 1; }
  total=$(sed -n 's/^summary: *//p' "$work/$mode.out" | head -n 1)
  echo "$mode $total" >>"$work/totals"
done
awk -v f=$((frames + 1)) -v n=$objects '
  { ir[$1] = $2 }
  END {
    printf "%-34s %9.0f\n", "callgrind: script instr/object/frame", ir["script"] / f / n
    printf "%-34s %9.0f\n", "callgrind: native instr/object/frame", ir["native"] / f / n
    if (ir["native"] > 0) printf "%-34s %9.2f\n", "callgrind: script/native", ir["script"] / ir["native"]
  }' "$work/totals"
