#!/bin/sh
# The real game on a virtual X server of its own, at 15 frames a second, with Right held for
# eight seconds: the X server repeats a held key about 25 times a second, faster than a loop of
# one message a turn takes them. The keys the game reads must still be the keyboard's: the
# release of Right reaches the pad within a second, not seconds late.
set -u
here=$(dirname "$0")
. "$here/../../common/wait.sh"
. "$here/../../common/xserver.sh"
game="$1"
xprobe="$2"
stages="$3"  # a data/dat folder of stages the script below can run

fail() {
    echo "FAIL: $*"
    tail -n 40 "$work/log"
    exit 1
}

own_display

mkdir -p "$work/game/data/squirrel"
cp "$game" "$work/game/quorvath" || exit 1
cp -R "$stages" "$work/game/data/dat" || exit 1
# A player that stays where it is put and says when the pad's Right changes.
cat >"$work/game/data/squirrel/stageload.nut" <<'EOF'
StageMap().NewCollsionData();
::pad <- My.CPadInterface().GetPad(0);
::right <- false;
local player = GameObject.IObject();
player.Flag = 1;
player.HP = 10.0;
player.Col.PushDetail(GameObject.SColDetail.ctorRect(0.0, 0.0, 16.0, 16.0));
player.Action.Move = function(o) {
    o.Speed.X = 0.0;
    o.Speed.Y = 0.0;
    local held = ::pad.IsHold(PAD_DIR_RIGHT);
    if (held != ::right) print(held ? "right down\n" : "right up\n");
    ::right = held;
};
GameObject.CRegister().Regist("PlayerVesker", player, 1);
print("stage ready\n");
EOF

cd "$work/game" || exit 1
start_game "$work/log" ./quorvath || fail "no window"
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 1
logged() { grep -q "$1" "$work/log"; }
caption_matches() { "$xprobe" names | grep -q "^$window	Quorvath FPS\[[0-9]*/$1\]\$"; }
ready() { logged "stage ready"; }

xdotool key Return
eventually ready || fail "the stage did not load"
for target in 45 30 15; do
    xdotool key F1
    at_target() { caption_matches "$target"; }
    eventually at_target || fail "F1 did not step the target to $target: $("$xprobe" names)"
done

xdotool keydown Right
down() { logged "right down"; }
eventually down || fail "Right held is not read"
sleep 8
xdotool keyup Right
up() { logged "right up"; }
within 10 up || fail "Right let go after eight seconds at 15 frames a second is still held a second later"
echo "PASS"
