#!/usr/bin/env bash
# The built program on the screens people have, each on an Xvfb of its own: the window's size
# against the screen's, a picture of each screen, and a many-to-one conversion of the samples
# started with a click of the mouse on "Start Converting" where it shows, to its result box.
# Usage: tests/manual/screens.sh [BUILD [OUTDIR]]   Prints one line per screen.
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../../build}" && pwd)
OUT=$(mkdir -p "${2:-$BUILD/screens}" && cd "${2:-$BUILD/screens}" && pwd)
. "$HERE/../e2e/x11.sh"

T=$(mktemp -d /tmp/velmarrow-screens.XXXXXX)
APP_PID=
cleanup() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null && wait "$APP_PID" 2>/dev/null
    stop_xvfb
    rm -rf "$T"
}
trap cleanup EXIT

for screen in 1920x1080@1 1920x1080@1.5 1920x1080@2 1366x768@1 1366x768@1.25 1366x768@1.5 \
    1280x800@1.25; do
    size=${screen%@*}
    scale=${screen#*@}
    W=${size%x*}
    H=${size#*x}
    export HOME=$T/home-$screen XDG_RUNTIME_DIR=$T/run-$screen
    mkdir -p "$HOME/Desktop" "$HOME/Pictures/Trip"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    cp "$BUILD"/bin/Samples/* "$HOME/Pictures/Trip/"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$T/fd" >"$T/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for i in $(seq 50); do [ -s "$T/fd" ] && break; sleep 0.1; done
    export DISPLAY=":$(tr -d '[:space:]' <"$T/fd")"
    : >"$T/fd"
    (cd "$HOME/Pictures" && QT_SCALE_FACTOR=$scale QT_QPA_PLATFORM=xcb exec "$BUILD/bin/velmarrow" Trip) \
        >"$T/app.log" 2>&1 &
    APP_PID=$!
    WIN=$(wait_window '^Velmarrow Software$' 20) || {
        echo "$screen: no window"
        cat "$T/app.log"
        continue
    }
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$WIN")"
    fits=yes
    ((X >= 0 && Y >= 0 && X + WIDTH <= W && Y + HEIGHT <= H)) || fits=NO
    ffmpeg -loglevel error -y -f x11grab -video_size "$size" -i "$DISPLAY" -frames:v 1 \
        "$OUT/screen-$screen.png"
    # "Start Converting": across the window, its middle 56.5 logical pixels above the bottom
    # (the list gives up height, so the rows below it keep their distance from the bottom).
    cx=$((WIDTH / 2))
    cy=$(awk -v h="$HEIGHT" -v s="$scale" 'BEGIN { printf "%d", h - 56.5 * s }')
    xdotool mousemove --window "$WIN" "$cx" "$cy" click 1
    box=$(wait_window '^(Velmarrow|Application Error)$' 40)
    result="no box"
    if [ -n "$box" ]; then
        sleep 0.5
        eval "$(xdotool getwindowgeometry --shell "$box" | sed 's/^/BOX_/')"
        ffmpeg -loglevel error -y -f x11grab -video_size "$size" -i "$DISPLAY" -frames:v 1 \
            "$OUT/box-$screen.png"
        frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames \
            -of csv=p=0 "$HOME/Desktop/output.swf" 2>/dev/null)
        result="box ${BOX_WIDTH}x${BOX_HEIGHT} '$(xdotool getwindowname "$box")', output.swf with ${frames:-no} frames"
        answer_box "$box" Return || result="$result; the box does not close"
    fi
    echo "$screen: screen ${W}x${H}, window ${WIDTH}x${HEIGHT} at $X,$Y, fits: $fits; click on Start Converting at $cx,$cy: $result"
    kill "$APP_PID" 2>/dev/null
    wait "$APP_PID" 2>/dev/null
    APP_PID=
    stop_xvfb
done
