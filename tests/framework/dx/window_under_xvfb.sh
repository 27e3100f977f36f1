#!/bin/sh
# Starts the real game window on a virtual X server, from another folder, and uses it as a
# player would: the client area, the caption after the first second, F1 stepping the target,
# Esc answered No, two Alt+Enter switches giving a 640 by 480 window back, and the close button
# ending the program with exit code 0 after its shutdown.
set -u
. "$(dirname "$0")/../../common/wait.sh"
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

window() {
    # The first window of the game.
    xdotool search --sync --class quorvath 2>/dev/null | head -n 1
}

size() {
    xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: *//p'
}

caption() {
    "$xprobe" names | sed -n "s/^$1\t//p"
}

caption_matches() { caption "$w" | grep -Eq "$1"; }
box_open() { "$xprobe" names | grep -q '終了確認'; }
box_closed() { ! box_open; }
ended() { ! kill -0 "$pid" 2>/dev/null; }

w=$(window)
[ -n "$w" ] || fail "no window"
sleep 1.5
[ "$(size "$w")" = "640x480" ] || fail "client area is $(size "$w")"
echo "caption: $(caption "$w")"
caption_matches '^Quorvath FPS\[[0-9]+/60\]$' || fail "caption is '$(caption "$w")'"
# Tools that read only the plain window name find it too.
[ "$(xdotool search --name '^Quorvath FPS' 2>/dev/null | head -n 1)" = "$w" ] || fail "a name search misses the window"

xdotool windowfocus --sync "$w" 2>/dev/null
xdotool key F1
eventually caption_matches '^Quorvath FPS\[[0-9]+/45\]$' || fail "after F1 the caption is '$(caption "$w")'"
echo "after F1: $(caption "$w")"

xdotool key Escape
eventually box_open || fail "Esc asked nothing"
box=$("$xprobe" names | sed -n 's/\t終了確認$//p' | head -n 1)
xdotool windowfocus --sync "$box" 2>/dev/null
xdotool key Escape  # the box's No
eventually box_closed || fail "the question stayed open"
sleep 1.2
ended && fail "the game ended on No"
caption_matches '^Quorvath FPS\[[0-9]+/45\]$' || fail "after No the caption is '$(caption "$w")'"
echo "after Esc and No: $(caption "$w")"

for round in 1 2; do
    xdotool windowfocus --sync "$w" 2>/dev/null
    xdotool key alt+Return
    sleep 1
    ended && fail "the game ended on Alt+Enter $round"
    w=$(window)
    [ -n "$w" ] || fail "no window after Alt+Enter $round"
    echo "after Alt+Enter $round: $(size "$w")"
done
[ "$(size "$w")" = "640x480" ] || fail "after two switches the client area is $(size "$w")"

"$xprobe" close "$w"
eventually ended || fail "the close button did not end the game"
wait "$pid"
code=$?
[ "$code" -eq 0 ] || fail "exit code $code"
# The shutdown, then the object lists and the templates released once more at exit.
shutdown="○テクスチャ解放 ... 終了
○オブジェクトリスト解放 ... 終了
○登録オブジェクト解放 ... 終了"
[ "$(tail -n 3 "$log")" = "$shutdown" ] || fail "the log does not end with the shutdown"
echo "PASS"
