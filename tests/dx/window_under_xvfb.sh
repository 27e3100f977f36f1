#!/bin/sh
# Starts the real game window on a virtual X server and checks its client area, its caption
# after the first second, and that two Alt+Enter switches give a 640 by 480 window back.
set -u
game="$1"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cd "$(dirname "$game")" || exit 1
"$game" >"$log" 2>&1 &
pid=$!

fail() {
    echo "FAIL: $*"
    kill "$pid" 2>/dev/null
    cat "$log"
    exit 1
}

window() {
    # The first window of the game (the caption is UTF-8, which a name search does not read).
    xdotool search --sync --class quorvath 2>/dev/null | head -n 1
}

size() {
    xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: *//p'
}

w=$(window)
[ -n "$w" ] || fail "no window"
sleep 1.5
[ "$(size "$w")" = "640x480" ] || fail "client area is $(size "$w")"
caption=$(xdotool getwindowname "$w")
echo "caption: $caption"
echo "$caption" | grep -Eq '^Quorvath FPS\[[0-9]+/60\]$' || fail "caption is '$caption'"

for round in 1 2; do
    xdotool windowfocus --sync "$w" 2>/dev/null
    xdotool key alt+Return
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "the game ended on Alt+Enter $round"
    w=$(window)
    [ -n "$w" ] || fail "no window after Alt+Enter $round"
    echo "after Alt+Enter $round: $(size "$w")"
done
[ "$(size "$w")" = "640x480" ] || fail "after two switches the client area is $(size "$w")"

kill "$pid"
wait "$pid" 2>/dev/null
echo "PASS"
