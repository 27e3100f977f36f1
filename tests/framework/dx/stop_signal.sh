#!/bin/sh
# Starts the game with a start script that never ends and sends it SIGTERM (then SIGINT and
# SIGHUP, each in a run of its own): once the grace of a second is over the script must fail with
# its error report and the game end as after a close, within seconds, with exit code 0 and its
# saves written. A second signal, sent while the game still runs after the first, is handled as
# the first (it ends the grace), not left to end the game unsaved.
set -u
. "$(dirname "$0")/../../common/wait.sh"
game="$1"
work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" HUP INT TERM  # a test stopped from outside (a timeout) cleans up too

fail() {
    echo "FAIL: $*"
    cut -c 1-200 "$work/log" | tail -n 40  # lines cut: the start script's long text
    exit 1
}

cp "$game" "$work/quorvath" || exit 1
mkdir -p "$work/data/squirrel"
printf 'print("looping\\n");\nwhile (true) {}\n' >"$work/data/squirrel/init.nut"
cd "$work" || exit 1

for sig in TERM INT HUP; do
    rm -rf save log
    ./quorvath >log 2>&1 &
    pid=$!
    started() { grep -q looping log; }
    within 100 started || fail "the start script did not run"
    stop_game "$sig" || fail "still running five seconds after SIG$sig"
    [ "$code" -eq 0 ] || fail "exit code $code after SIG$sig"
    grep -q "script interrupted" log || fail "no error line for the stopped script (SIG$sig)"
    [ -f save/time.dat ] || fail "no saves written after SIG$sig"
done

# The game's output goes into a pipe that nothing reads until both signals are sent: the start
# script's text, larger than a pipe holds, keeps the game waiting in its write, alive, whatever
# the first signal did.
mkdir -p big/data/squirrel
cp quorvath big/
printf 'local s = "x";\nfor (local i = 0; i < 20; i++) s += s;\n' >big/data/squirrel/init.nut
printf 'print(s + "\\n");\nwhile (true) {}\n' >>big/data/squirrel/init.nut
mkfifo big/out
for sig in TERM INT HUP; do
    rm -rf big/save log
    exec 3<>big/out  # a reader that reads nothing: the game's open does not wait for one
    big/quorvath >big/out 2>&1 &
    pid=$!
    # Some output: the game's main runs, its handlers are in place.
    dd bs=16 count=1 <&3 >log 2>/dev/null
    kill -"$sig" "$pid"
    sleep 0.3
    kill -"$sig" "$pid"
    cat big/out >>log 3<&- &
    reader=$!
    exec 3<&-
    ended() { ! kill -0 "$pid" 2>/dev/null; }
    within 100 ended || fail "still running ten seconds after two SIG$sig"
    wait "$pid"
    code=$?
    pid=
    wait "$reader"
    [ "$code" -eq 0 ] || fail "exit code $code after a second SIG$sig"
    [ -f big/save/time.dat ] || fail "no saves written after a second SIG$sig"
done
echo "PASS"
