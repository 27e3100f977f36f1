# Shared by the shell tests that run the game on a virtual X server of their own: sourced, not
# run, after wait.sh.

# start_display FOLDER: starts Xvfb on a free display (its number written into FOLDER) and waits
# until it accepts a client, as the game will be one. Sets display and xserver (its process id);
# fails when the server does not come up within ten seconds.
start_display() {
    number="$1/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
    xserver=$!
    has_number() { [ -s "$number" ]; }
    within 100 has_number || return 1
    display=":$(head -n 1 "$number")"
    within 100 display_accepts
}

# display_accepts: the server of $display takes a client and answers it.
display_accepts() { DISPLAY="$display" xdotool getdisplaygeometry >/dev/null 2>&1; }

# stop_display: ends the server, if it runs.
stop_display() {
    [ -n "${xserver:-}" ] || return 0
    kill "$xserver" 2>/dev/null
    wait "$xserver" 2>/dev/null
    xserver=
}

# window_failure LOG: the line of the log that says why the game made no window, if any.
window_failure() { grep -m 1 "ウィンドウの作成に失敗" "$1"; }

# server_not_ready LINE: the reason is the server's (no connection, no GL for the window), not
# the game's: a test started too early for it, or a machine too busy to serve it in time.
server_not_ready() {
    printf '%s\n' "$1" | grep -Eq 'SDL_InitSubSystem|GLX|OpenGL|libGL|display'
}

# start_game LOG GAME...: starts the game on $display with its output in LOG and waits for its
# window (sets pid and window). A game that makes none is stopped (SIGTERM also closes the box
# that says why, leaving its text in the log) and the reason printed; when the reason is the
# server's, the game is started again once the server takes clients, three times at most.
# Fails when there is still no window.
start_game() {
    game_log=$1
    shift
    tries=0
    while :; do
        DISPLAY="$display" "$@" >"$game_log" 2>&1 &
        pid=$!
        window=
        within 150 window_or_end
        [ -n "$window" ] && return 0
        kill -TERM "$pid" 2>/dev/null
        within 50 game_ended || kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        pid=
        why=$(window_failure "$game_log")
        echo "no window: ${why:-the log says nothing of it}"
        tries=$((tries + 1))
        [ -n "$why" ] && server_not_ready "$why" && [ "$tries" -lt 3 ] || return 1
        sleep 1
        within 100 display_accepts || return 1
    done
}

window_or_end() {
    window=$(DISPLAY="$display" xdotool search --class quorvath 2>/dev/null | head -n 1)
    [ -n "$window" ] || game_ended
}

game_ended() { ! kill -0 "$pid" 2>/dev/null; }

# own_display: a working folder of the test's own ($work) and an X server for it ($display,
# exported as DISPLAY), both gone when the test ends, also when it is stopped from outside (a
# timeout), with the game ($pid) if it still runs. Ends the test when the server does not start.
own_display() {
    work=$(mktemp -d)
    pid=
    trap end_own_display EXIT
    trap "exit 1" HUP INT TERM
    start_display "$work" || { echo "FAIL: the X server did not start"; exit 1; }
    export DISPLAY="$display"
}

end_own_display() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    stop_display
    rm -rf "$work"
}
