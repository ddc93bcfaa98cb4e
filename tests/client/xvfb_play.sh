#!/bin/sh
# Plays the real window under Xvfb with real key presses and mouse clicks
# (xdotool): through the splash, past the daily-reward and rate-us windows,
# Play, Select, Night parking, level 1, skip the intro, start the engine,
# drive into the bay holding the Up key, back home from the completion panel,
# Escape and Yes to quit through the game's own path; then the coins must be
# in the store file.
#   xvfb_play.sh BUSGAME CONTENT WORKDIR
set -eu
BIN=$1 CONTENT=$2 WORK=$3
# python3 reads the UI positions from the scene files (exit 77: skipped).
command -v python3 >/dev/null || { echo "python3 is missing"; exit 77; }
if [ "${XVFB_INNER:-}" != 1 ]; then
    rm -rf "$WORK"
    mkdir -p "$WORK"
    XVFB_INNER=1 exec xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$@"
fi
export XDG_CONFIG_HOME="$WORK/config" LP_NUM_THREADS=2
unset SDL_VIDEODRIVER
DB="$WORK/progress.db"

# Window pixels of a UI object's centre at 1280 × 720 (the canvas is 1920 × 1080).
at() {
    python3 - "$CONTENT/$1.json" "$2" <<'PY'
import json, sys
objs = {o["id"]: o for o in json.load(open(sys.argv[1]))["objects"]}
x = y = 0.0
i = sys.argv[2]
while i:
    o = objs[i]
    for c in o.get("components", []):
        if c["type"] == "UiRect":
            p = c.get("fields", {}).get("anchoredPosition", [0, 0])
            x += p[0]; y += p[1]
    i = o.get("parent")
print(int(640 + x * 2 / 3), int(360 - y * 2 / 3))
PY
}
click() {
    # shellcheck disable=SC2046
    xdotool mousemove --sync $(at "$1" "$2") click 1
    sleep "${3:-1}"
}

"$BIN" --window --store "$DB" --content "$CONTENT" --frames 7200 >"$WORK/game.log" 2>&1 &
GAME=$!
trap 'kill $GAME 2>/dev/null || true' EXIT
for i in $(seq 1 50); do
    xdotool search --name "Bus Parking" >/dev/null 2>&1 && break
    sleep 0.2
done
WIN=$(xdotool search --name "Bus Parking" | head -1)
xdotool windowfocus --sync "$WIN" 2>/dev/null || true
sleep 3
xdotool mousemove 640 360 click 1          # "Click to continue"
sleep 4
click main_menu DailyRewards/Window/CloseWindow
click main_menu Canvas/RateUsPanel/Later
click main_menu Canvas/MainScreen/Play
click main_menu Canvas/Garage/Select
click main_menu Canvas/ModeSelection/Night
click main_menu Canvas/LevelPanel/NightLevels/Level0 5
click night_parking_lot Canvas/DrivingUI/SkipIntro 3
click night_parking_lot Canvas/DrivingUI/StartEngine 2
click night_parking_lot Canvas/Mission/Ok 1
xdotool keydown Up
sleep 9
xdotool keyup Up
sleep 8
click night_parking_lot Canvas/CompletePanel/Home 5
xdotool key Escape
sleep 1
click main_menu Canvas/QuitPanel/Yes 0
for i in $(seq 1 50); do
    kill -0 $GAME 2>/dev/null || break
    sleep 0.2
done
if kill -0 $GAME 2>/dev/null; then
    echo "the game did not quit through its quit panel"; tail -20 "$WORK/game.log"; exit 1
fi
wait $GAME || { echo "the game exited with an error"; tail -20 "$WORK/game.log"; exit 1; }
trap - EXIT
printf 'expect key TotalCoins = 550\n' >"$WORK/check.play"
"$BIN" --headless --quiet --store "$DB" --content "$CONTENT" --script "$WORK/check.play" || {
    tail -30 "$WORK/game.log"; exit 1; }
echo "played under Xvfb: the coins are in the store"
