#!/bin/sh
# Plays the game through its real window on a virtual X server, with keys a player would press:
# Z on the title starts stage 1, then a run to the right with jumps, a shot and a sword swing.
# The stage script must load and run without a script error or a failure line, and the close
# button must end the game normally.
set -u
. "$(dirname "$0")/../common/wait.sh"
game="$1"
xprobe="$2"
log=$(mktemp)
away=$(mktemp -d)
trap 'rm -rf "$log" "$away"' EXIT
cd "$away" || exit 1
"$game" >"$log" 2>&1 &
pid=$!

fail() {
    echo "FAIL: $*"
    kill "$pid" 2>/dev/null
    cat "$log"
    exit 1
}

window() { xdotool search --sync --class quorvath 2>/dev/null | head -n 1; }
ended() { ! kill -0 "$pid" 2>/dev/null; }
loaded() { grep -q "stageload.nut: ready" "$log"; }
hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; }

w=$(window)
[ -n "$w" ] || fail "no window"
xdotool windowfocus --sync "$w" 2>/dev/null
sleep 1.5
hold z 0.1
eventually loaded || fail "stage 1 did not load"
sleep 1.5
xdotool keydown Right
sleep 1
hold z 0.3
sleep 0.6
hold x 0.1
hold v 0.1
sleep 0.8
hold z 0.2
sleep 0.5
xdotool keyup Right
sleep 0.5
ended && fail "the game ended while playing"
grep -q "stageload.nut: stage 1" "$log" || fail "the stage script did not run for stage 1"
if grep -E "■|●|ERROR" "$log"; then fail "the log holds a failure"; fi

"$xprobe" close "$w"
eventually ended || fail "the close button did not end the game"
wait "$pid"
code=$?
[ "$code" -eq 0 ] || fail "exit code $code"
echo "PASS"
