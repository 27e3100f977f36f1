#!/bin/sh
# Makes the README's screenshots: runs the built game on a virtual X server, takes the title
# screen, chooses stage 1 with Z, runs a little to the right and takes the stage.
#   sh tools/screenshots.sh [build folder] [output folder]
# Needs xvfb-run and xdotool (tools/packages.txt) and a built tree (make build).
set -eu
build=$(cd "${1:-build}" && pwd)
out=$(mkdir -p "${2:-docs}" && cd "${2:-docs}" && pwd)
if [ -z "${QV_IN_XVFB:-}" ]; then
    QV_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" "$build" "$out"
fi
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11
home=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$home"' EXIT
cp -r "$build/bin/data" "$home/data"
cp "$build/bin/quorvath" "$home/"
cd "$home"
./quorvath >log.txt 2>&1 &
pid=$!
w=""
for i in $(seq 1 100); do
    w=$(xdotool search --class quorvath 2>/dev/null | head -n 1) && [ -n "$w" ] && break
    sleep 0.1
done
[ -n "$w" ] || { echo "no window"; cat log.txt; exit 1; }
xdotool windowfocus --sync "$w" 2>/dev/null || true
sleep 2
"$build/tools/qv_xshot" "$w" "$out/title.png"
xdotool keydown z; sleep 0.1; xdotool keyup z
sleep 2.5
xdotool keydown Right; sleep 1.2
xdotool keydown z; sleep 0.35; xdotool keyup z
sleep 0.5
xdotool keyup Right
sleep 0.4
"$build/tools/qv_xshot" "$w" "$out/stage1.png"
echo "wrote $out/title.png and $out/stage1.png"
