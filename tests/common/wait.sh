# Shared by the shell tests and benchmarks that drive the real game: sourced, not run.

# within TENTHS COMMAND...: runs the command every tenth of a second until it succeeds; fails
# once the given number of tenths has passed.
within() {
    limit=$1
    shift
    n=0
    while ! "$@"; do
        n=$((n + 1))
        [ "$n" -lt "$limit" ] || return 1
        sleep 0.1
    done
}

# eventually COMMAND...: within ten seconds.
eventually() { within 100 "$@"; }

# stop_game SIGNAL: sends the signal to the game ($pid) and waits up to five seconds for its end;
# then code is its exit status and pid empty. Fails, leaving both, if it still runs.
stop_game() {
    kill -"$1" "$pid"
    game_gone() { ! kill -0 "$pid" 2>/dev/null; }
    within 50 game_gone || return 1
    wait "$pid"
    code=$?
    pid=
}
