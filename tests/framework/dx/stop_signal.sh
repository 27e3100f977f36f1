#!/bin/sh
# Starts the game with a start script that never ends and sends it SIGTERM (then, in a second
# run, SIGINT): the script must fail with its error report and the game end as after a close,
# within seconds, with exit code 0 and its saves written.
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

fail() {
    echo "FAIL: $*"
    cat "$work/log"
    exit 1
}

cp "$game" "$work/quorvath" || exit 1
mkdir -p "$work/data/squirrel"
printf 'print("looping\\n");\nwhile (true) {}\n' >"$work/data/squirrel/init.nut"
cd "$work" || exit 1

for sig in TERM INT; do
    rm -rf save log
    ./quorvath >log 2>&1 &
    pid=$!
    started() { grep -q looping log; }
    within 100 started || fail "the start script did not run"
    kill -"$sig" "$pid"
    ended() { ! kill -0 "$pid" 2>/dev/null; }
    within 50 ended || fail "still running five seconds after SIG$sig"
    wait "$pid"
    code=$?
    pid=
    [ "$code" -eq 0 ] || fail "exit code $code after SIG$sig"
    grep -q "script interrupted" log || fail "no error line for the stopped script (SIG$sig)"
    [ -f save/time.dat ] || fail "no saves written after SIG$sig"
done
echo "PASS"
