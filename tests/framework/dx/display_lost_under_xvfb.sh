#!/bin/sh
# Starts the game on a virtual X server of its own and kills the server under it, as a logout
# or a dropped remote display would: the game must end within seconds, with exit code 0 and the
# log line of a lost display, instead of spinning on the dead connection.
set -u
. "$(dirname "$0")/../../common/wait.sh"
game="$1"
log=$(mktemp)
away=$(mktemp -d)
xpid=
pid=
cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    [ -n "$xpid" ] && kill -9 "$xpid" 2>/dev/null
    rm -rf "$log" "$away"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    cat "$log"
    exit 1
}

# The server picks a free display itself and writes its number.
number="$away/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
xpid=$!
has_number() { [ -s "$number" ]; }
within 100 has_number || fail "the X server did not start"
display=":$(head -n 1 "$number")"
server_up() { DISPLAY="$display" xdotool getdisplaygeometry >/dev/null 2>&1; }
within 100 server_up || fail "the X server did not start"

cd "$away" || exit 1
DISPLAY="$display" SDL_VIDEODRIVER=x11 "$game" >"$log" 2>&1 &
pid=$!
has_window() { [ -n "$(DISPLAY="$display" xdotool search --class quorvath 2>/dev/null | head -n 1)" ]; }
within 150 has_window || fail "no window"
sleep 1

kill -9 "$xpid"
wait "$xpid" 2>/dev/null
xpid=
# A server killed outright leaves its lock and socket behind.
rm -f "/tmp/.X${display#:}-lock" "/tmp/.X11-unix/X${display#:}"
ended() { ! kill -0 "$pid" 2>/dev/null; }
within 30 ended || fail "the game was still running three seconds after the X server went away"
wait "$pid"
code=$?
pid=
[ "$code" -eq 0 ] || fail "exit code $code"
grep -q "ディスプレイとの接続が切れたため、保存して終了します" "$log" || fail "no log line for the lost display"
echo "PASS"
