#!/bin/sh
# Starts the game on a virtual X server of its own and kills the server under it, as a logout
# or a dropped remote display would: the game must end within seconds, with exit code 0 and the
# log line of a lost display, instead of spinning on the dead connection.
set -u
here=$(dirname "$0")
. "$here/../../common/wait.sh"
. "$here/../../common/xserver.sh"
game="$1"
log=$(mktemp)
away=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    stop_display
    rm -rf "$log" "$away"
}
trap cleanup EXIT
trap "exit 1" HUP INT TERM  # a test stopped from outside (a timeout) cleans up too

fail() {
    echo "FAIL: $*"
    cat "$log"
    exit 1
}

start_display "$away" || fail "the X server did not start"
cd "$away" || exit 1
# A game that makes no window has its reason printed; one the server was not ready for is
# started again.
export SDL_VIDEODRIVER=x11
start_game "$log" "$game" || fail "no window"
sleep 1

kill -9 "$xserver"
wait "$xserver" 2>/dev/null
xserver=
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
