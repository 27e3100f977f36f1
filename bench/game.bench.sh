#!/bin/sh
# The real game, measured from outside on a virtual X server of its own (Xvfb, xdotool), with
# the sound on SDL's dummy driver:
#   - start-up: from the exec of build/bin/quorvath until its first title frame is presented
#     (the first frame that drew text), noted by libqv_present_probe.so preloaded; the median of STARTS runs (default 5), fastest and
#     slowest beside, and bare_window's first frame for comparison;
#   - resident memory while stage 1 runs (entered from the title with a synthetic decide key;
#     the stage script's first log line, "stageload.nut: ...", shows the load has begun),
#     the peak of VmRSS over three seconds, against bare_window: SDL2 alone with the same window
#     and OpenGL renderer, clearing and presenting at 60 fps;
#   - the CPU share of one core at the title over five seconds, beside bare_window's;
#   - game_frame_bench: the CPU time of each stage's frame, median and 95th percentile.
# The game, its data and the frame bench run from a copy, so no save of build/bin is touched.
#
#   sh bench/game.bench.sh <path-to-sq>   (the programs are looked up beside it)
#
# Exit status 1 when a program or tool is missing or a measurement could not be made; missed
# targets show as FAIL in the table, and fail the run too with BENCH_STRICT=1 (as in run.sh).
set -u
. "$(dirname "$0")/../tests/common/wait.sh"
bin=$(cd "$(dirname "$1")" && pwd)
STARTS=${STARTS:-5}
for f in quorvath bare_window game_frame_bench libqv_present_probe.so; do
  [ -e "$bin/$f" ] || { echo "game bench: $bin/$f not found" >&2; exit 1; }
done
for t in Xvfb xdotool; do
  command -v $t >/dev/null 2>&1 || { echo "game bench: $t not found (Debian packages xvfb, xdotool)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/gamebench.XXXXXX")
xpid=
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The server picks a free display and writes its number.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xpid=$!
n=0
while [ ! -s "$work/display" ]; do
  n=$((n + 1))
  [ $n -lt 100 ] || { echo "game bench: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
DISPLAY=:$(head -n 1 "$work/display")
SDL_AUDIODRIVER=dummy
SDL_VIDEODRIVER=x11
export DISPLAY SDL_AUDIODRIVER SDL_VIDEODRIVER

game="$work/game"
mkdir "$game"
cp "$bin/quorvath" "$bin/game_frame_bench" "$game/"
cp -R "$bin/data" "$game/data"

status=0
rows="$work/rows"
: >"$rows"
row() { printf '%-40s %-34s %-12s %s\n' "$1" "$2" "$3" "$4" >>"$rows"; }
# Also from subshells: the mark file fails the run at the end.
problem() {
  echo "game bench: $*" >&2
  : >"$work/problem"
}

stop() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=
}

rss_kb() { sed -n 's/^VmRSS:[^0-9]*\([0-9]*\).*/\1/p' "/proc/$pid/status" 2>/dev/null; }
# utime + stime of the process, in clock ticks.
cpu_ticks() { sed 's/^.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }'; }
# The largest VmRSS seen over $1 half seconds.
peak_rss_kb() {
  peak=0
  i=0
  while [ $i -lt "$1" ]; do
    kb=$(rss_kb)
    [ -n "$kb" ] && [ "$kb" -gt "$peak" ] && peak=$kb
    sleep 0.5
    i=$((i + 1))
  done
  echo $peak
}
# Percent of one core used over five seconds.
cpu_percent() {
  a=$(cpu_ticks)
  t0=$(date +%s%N)
  sleep 5
  b=$(cpu_ticks)
  t1=$(date +%s%N)
  awk -v a="$a" -v b="$b" -v hz="$(getconf CLK_TCK)" -v ns=$((t1 - t0)) \
    'BEGIN { printf "%.1f", (b - a) / hz / (ns / 1e9) * 100 }'
}

# Start-up: start_times <program> text|first prints, for each of STARTS runs, the milliseconds
# from the exec to the return of the program's first present that showed text, or of its first.
start_times() {
  r=0
  while [ $r -lt "$STARTS" ]; do
    rm -f "$work/presents" "$work/t0"
    QV_PRESENT_LOG="$work/presents" LD_PRELOAD="$bin/libqv_present_probe.so" \
      sh -c 'date +%s%N >"$0"; exec "$1"' "$work/t0" "$1" >"$work/start.log" 2>&1 &
    pid=$!
    if within 100 presented "$2"; then
      awk -v t0="$(cat "$work/t0")" -v want="$2" '(want == "first" || $2 > 0) && !done {
        printf "%.1f\n", ($1 - t0) / 1e6; done = 1 }' "$work/presents"
    else
      problem "$(basename "$1"): no $2 frame within ten seconds"
      sed -n '1,10s/^/  /p' "$work/start.log" >&2
    fi
    stop
    r=$((r + 1))
  done
}
presented() {
  [ -f "$work/presents" ] && awk -v want="$1" 'want == "first" || $2 > 0 { found = 1 }
    END { exit !found }' "$work/presents"
}
spread() { sort -n | awk '{ v[NR] = $1 } END { if (NR) printf "%s ms (%s..%s)", v[int((NR + 1) / 2)], v[1], v[NR] }'; }

game_starts=$(start_times "$game/quorvath" text | spread)
bare_starts=$(start_times "$bin/bare_window" first | spread)
if [ -n "$game_starts" ]; then
  row "start-up to the first title frame" "$game_starts" "<= 300 ms" \
    "$(echo "$game_starts" | awk '{ print ($1 <= 300) ? "pass" : "FAIL" }')"
fi
[ -n "$bare_starts" ] && row "bare_window start-up to its first frame" "$bare_starts" "-" "info"

# The bare window.
"$bin/bare_window" >"$work/bare.log" 2>&1 &
pid=$!
sleep 1
if kill -0 "$pid" 2>/dev/null; then
  bare_cpu=$(cpu_percent)
  bare_kb=$(peak_rss_kb 6)
else
  problem "bare_window did not run: $(head -c 300 "$work/bare.log")"
  bare_kb=
fi
stop

# The game: the title, then stage 1.
"$game/quorvath" >"$work/game.log" 2>&1 &
pid=$!
window() { xdotool search --class quorvath 2>/dev/null | head -n 1 | grep -q .; }
in_stage() { grep -q '^stageload.nut' "$work/game.log"; }
if within 100 window; then
  sleep 1
  game_cpu=$(cpu_percent)
  w=$(xdotool search --class quorvath 2>/dev/null | head -n 1)
  xdotool windowfocus --sync "$w" 2>/dev/null
  xdotool key z
  if within 100 in_stage; then
    sleep 1
    game_kb=$(peak_rss_kb 6)
  else
    problem "the decide key did not start stage 1"
    game_kb=
  fi
else
  problem "no game window"
  game_kb=
fi
stop
if [ -n "$bare_kb" ] && [ -n "$game_kb" ]; then
  awk -v g="$game_kb" -v b="$bare_kb" 'BEGIN {
    printf "%s\t%.1f MB (bare %.1f MB)\t<= 40 MB\t%s\n", "memory in stage 1 above bare_window",
      (g - b) / 1024, b / 1024, ((g - b) / 1024 <= 40) ? "pass" : "FAIL"
  }' | while IFS="$(printf '\t')" read -r f v t p; do row "$f" "$v" "$t" "$p"; done
fi
if [ -n "${bare_cpu:-}" ] && [ -n "${game_cpu:-}" ]; then
  row "CPU at the title (% of a core)" "$game_cpu (bare $bare_cpu)" "-" "info"
fi

# Each stage's frame.
(cd "$game" && ./game_frame_bench >"$work/frames.out" 2>"$work/frames.err") ||
  { problem "game_frame_bench failed"; sed -n '1,10s/^/  /p' "$work/frames.err" >&2; }
grep '^stage [0-9]* frame' "$work/frames.out" >>"$rows"

printf '%-40s %-34s %-12s %s\n' figure value target result
cat "$rows"
[ -e "$work/problem" ] && status=1
if [ "${BENCH_STRICT:-0}" = 1 ] && grep -q 'FAIL$' "$rows"; then status=1; fi
exit $status
