#!/bin/sh
# The real game on a virtual X server of its own, sent SIGTERM where it waits on something other
# than its frame loop: the "Error" box of a failed stage load, the Esc question, a stage script
# that never ends, and a Dead callback that never ends in the final teardown after the close
# button. Each time the game must end within seconds with exit code 0 and its saves written, and
# leave no process behind, the box's own included. Then SIGTERM and SIGHUP in a stage whose
# objects' Dead callbacks make calls: the teardown runs every one of them to its end, as a quit
# does, with no error.
set -u
here=$(dirname "$0")
. "$here/../../common/wait.sh"
. "$here/../../common/xserver.sh"
game="$1"
xprobe="$2"
stages="$3"  # a data/dat folder of stages the scripts below can run
case=

fail() {
    echo "FAIL ($case): $*"
    cat "$work/log"
    exit 1
}

own_display

mkdir -p "$work/game/data/squirrel" "$work/caller"
cp "$game" "$work/game/quorvath" || exit 1
cp -R "$stages" "$work/game/data/dat" || exit 1

# A player that stays where it is put, and whose Dead never ends.
cat >"$work/player.nut" <<'EOF'
StageMap().NewCollsionData();
local player = GameObject.IObject();
player.Flag = 1;
player.HP = 10.0;
player.Col.PushDetail(GameObject.SColDetail.ctorRect(0.0, 0.0, 16.0, 16.0));
player.Action.Dead = function(o) {
    print("dead: looping\n");
    while (true) {}
};
GameObject.CRegister().Regist("PlayerVesker", player, 1);
print("stage ready\n");
EOF

# start STAGE_SCRIPT: the game with that stage script, started from another folder, its window
# focused.
start() {
    cp "$1" "$work/game/data/squirrel/stageload.nut"
    rm -rf "$work/game/save"
    cd "$work/caller" || exit 1
    start_game "$work/log" "$work/game/quorvath" || fail "no window"
    xdotool windowfocus --sync "$window" 2>/dev/null
    sleep 1
}

logged() { grep -q "$1" "$work/log"; }
box_open() { "$xprobe" names | grep -q "	$1\$"; }
boxes() { ps -o pid= --ppid "$pid"; }

# stop_and_check BOX [SIGNAL]: SIGTERM (or the signal given), then the end with 0, the saves,
# and no box process left; BOX is not shown any more.
stop_and_check() {
    left=$(boxes)
    sig=${2:-TERM}
    stop_game "$sig" || fail "still running five seconds after SIG$sig;" \
        "its signals: $(grep -E '^(SigPnd|ShdPnd|SigBlk|SigCgt)' "/proc/$pid/status" | tr '\n\t' '  ')," \
        "its processes: $(ps -o pid=,stat=,wchan=,args= --ppid "$pid" | tr '\n' ';')"
    [ "$code" -eq 0 ] || fail "exit code $code"
    [ -f "$work/game/save/time.dat" ] || fail "no saves written"
    [ ! -e "$work/caller/save" ] || fail "saves written in the caller's folder"
    for p in $left; do
        [ -z "$(ps -o stat= -p "$p")" ] || fail "the box's process $p is left: $(ps -o stat=,args= -p "$p")"
    done
    box_open "$1" && fail "the box is still shown"
    echo "PASS ($case)"
}

# press KEY READY: the key pressed in the game, then READY awaited (fails with the rest).
press() {
    key=$1
    ready=$2
    shift 2
    xdotool key "$key"
    eventually "$ready" || fail "$*"
}

case="the Error box of a failed stage load"
printf 'print("broken\\n"); this is not a script (\n' >"$work/broken.nut"
start "$work/broken.nut"
box_is_error() { box_open Error; }
press Return box_is_error "no Error box"
[ -n "$(boxes)" ] || fail "no process of its own for the box"
stop_and_check Error
logged "nutファイルの読み込みに失敗" || fail "the box's text is not in the log"

case="the Esc question"
start "$work/player.nut"
box_is_question() { box_open 終了確認; }
press Escape box_is_question "Esc asked nothing"
stop_and_check 終了確認

case="a stage script that never ends"
printf 'print("looping\\n");\nwhile (true) {}\n' >"$work/loop.nut"
start "$work/loop.nut"
looping() { logged looping; }
press Return looping "the stage script did not run"
stop_and_check Error
logged "script interrupted" || fail "no error line for the stopped script"

case="a Dead callback that never ends in the final teardown"
start "$work/player.nut"
ready() { logged "stage ready"; }
press Return ready "the stage did not load"
sleep 0.5
"$xprobe" close "$window"
dead() { logged "dead: looping"; }
eventually dead || fail "the teardown did not run the Dead callback"
stop_and_check Error
logged "script interrupted" || fail "no error line for the stopped callback"

# Twenty objects, made in the first frame, whose Dead callbacks call functions and print.
cat >"$work/mourners.nut" <<'EOF'
StageMap().NewCollsionData();
::deaths <- [];
function Mourn(o) {
    ::deaths.push(o.Pos.X);
    print("dead " + ::deaths.len() + "\n");
}
local player = GameObject.IObject();
player.Flag = 1;
player.HP = 10.0;
player.Col.PushDetail(GameObject.SColDetail.ctorRect(0.0, 0.0, 16.0, 16.0));
player.Action.Move = function(o) {
    o.Speed.X = 0.0;
    o.Speed.Y = 0.0;
    if ("made" in getroottable()) return;
    ::made <- true;
    local p = GameObject.IObject();
    p.Valid = true;
    p.Flag = 1;
    p.HP = 10.0;
    p.Action.Dead = ::Mourn;
    for (local i = 0; i < 20; i++)
        GameObject.CreateObjectFromParam(p, SPoint2DF.ctor(i * 20.0, 40.0), 0);
    print("mourners made\n");
};
GameObject.CRegister().Regist("PlayerVesker", player, 1);
EOF

for sig in TERM HUP; do
    case="SIG$sig in a stage whose Dead callbacks make calls"
    start "$work/mourners.nut"
    made() { logged "mourners made"; }
    press Return made "the stage did not make its objects"
    stop_and_check Error "$sig"
    [ "$(grep -c 'dead [0-9]*$' "$work/log")" -eq 20 ] || fail "not every Dead callback ran"
    logged "dead 20$" || fail "the Dead callbacks did not run to their ends"
    ! logged "AN ERROR" || fail "an error was reported"
done
