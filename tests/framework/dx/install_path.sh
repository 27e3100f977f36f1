#!/bin/sh
# Installs the game in folders whose paths are far longer than 512 characters, the longer one
# close to the longest path the system takes, and starts it from another folder: it must run its
# start script and write its saves in its own folder, never in the caller's.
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
    echo "FAIL ($length characters): $*"
    cat "$work/log"
    exit 1
}

# folder LENGTH: a path under the work folder of exactly that many characters, in names of 100.
folder() {
    path="$work/i"
    while [ ${#path} -lt $(($1 - 101)) ]; do path="$path/$(printf '%099d' 0)"; done
    printf '%s/%0*d\n' "$path" $(($1 - ${#path} - 1)) 0
}

mkdir -p "$work/caller"
cd "$work/caller" || exit 1
for length in 600 4000; do
    home=$(folder "$length")
    [ ${#home} -eq "$length" ] || fail "the folder made is ${#home} characters long"
    mkdir -p "$home/data/squirrel" || fail "cannot make the folder"
    cp "$game" "$home/quorvath" || fail "cannot copy the game"
    printf 'print("started in its own folder\\n");\n' >"$home/data/squirrel/init.nut"
    "$home/quorvath" >"$work/log" 2>&1 &
    pid=$!
    started() { grep -q "started in its own folder" "$work/log"; }
    eventually started || fail "the start script did not run"
    stop_game TERM || fail "still running five seconds after SIGTERM"
    [ "$code" -eq 0 ] || fail "exit code $code"
    [ -f "$home/save/time.dat" ] || fail "no saves in the game's folder"
    [ ! -e "$work/caller/save" ] || fail "saves made in the caller's folder"
    rm -rf "$work/i"
done
echo "PASS"
