#!/usr/bin/env bash
# The movie player, started as a file manager starts it (`velmarrow MOVIE.swf`) on a private X
# server: the first picture, then the second after its time; a show that waits for the viewer
# waits until a click; Escape closes the player and the program ends; a movie it cannot show
# gets one box and the program ends with 1. The checks wait for what should come (no speed is
# judged). Usage: player-check.sh BUILD        Exit code 77: a tool is missing.
set -uo pipefail
BUILD=$(cd "$1" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/x11.sh"
require_tools Xvfb xdotool ffmpeg
T=$(mktemp -d /tmp/velmarrow-player.XXXXXX)
APP_PID=
cleanup() {
    [ -n "$APP_PID" ] && { kill "$APP_PID" 2>/dev/null; wait "$APP_PID" 2>/dev/null; }
    stop_xvfb
    rm -rf "$T"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    screenshot "$BUILD/e2e-player-failure.png" 2>/dev/null &&
        echo "the screen at that moment: $BUILD/e2e-player-failure.png"
    exit 1
}
export HOME=$T/home XDG_CONFIG_HOME=$T/home/.config XDG_RUNTIME_DIR=$T/run
export QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
start_xvfb "$T" || fail "Xvfb does not start"

# The colour at a point of the screen, as "R G B".
colour_at() {
    ffmpeg -loglevel error -f x11grab -draw_mouse 0 -video_size 1x1 -i "${DISPLAY}+$1,$2" \
        -frames:v 1 -f rawvideo -pix_fmt rgb24 - | od -An -tu1 | xargs
}
# Waits up to SECONDS for the colour at a point to be mostly red, green or blue.
wait_colour() {
    local want=$1 x=$2 y=$3 seconds=$4 i c
    for i in $(seq 0 $((seconds * 5))); do
        c=$(colour_at "$x" "$y")
        case $want in
            red) awk -v c="$c" 'BEGIN { split(c, v); exit !(v[1] > 200 && v[2] < 60) }' && return 0 ;;
            green) awk -v c="$c" 'BEGIN { split(c, v); exit !(v[2] > 200 && v[1] < 60) }' && return 0 ;;
        esac
        sleep 0.2
    done
    echo "the colour at $x,$y is $c, not $want" >&2
    return 1
}

ffmpeg -loglevel error -f lavfi -i color=red:s=320x240 -frames:v 1 "$T/1 red.jpg"
ffmpeg -loglevel error -f lavfi -i color=0x00FF00:s=320x240 -frames:v 1 "$T/2 green.jpg"
"$BUILD/bin/jpeg2swf" -r 1 "$T/1 red.jpg" "$T/2 green.jpg" -o "$T/timed show.swf" ||
    fail "the converter failed"
"$BUILD/bin/jpeg2swf" -r 1 --advance click "$T/1 red.jpg" "$T/2 green.jpg" \
    -o "$T/click show.swf" || fail "the converter failed"

# 1. Timed: the first picture, then the second; Escape closes and the program ends with 0.
"$BUILD/bin/velmarrow" "$T/timed show.swf" >"$T/out1" 2>&1 &
APP_PID=$!
win=$(wait_window '^timed show\.swf - Velmarrow$' 20) || fail "no player window"
if command -v xprop >/dev/null; then
    xprop -id "$win" _NET_WM_ICON >"$T/icon" 2>&1
    grep -q "Icon (" "$T/icon" ||
        fail "the player window does not carry the program's icon: $(head -c 100 "$T/icon")"
fi
xdotool mousemove 1000 760
wait_colour red 160 120 10 || fail "no first picture"
wait_colour green 160 120 10 || fail "the second picture does not follow"
press_key "$win" Escape
wait_window_gone 'timed show' 10 || fail "Escape does not close the player"
wait "$APP_PID"
rc=$?
APP_PID=
[ $rc -eq 0 ] || fail "the program ended with $rc"
echo "timed show: first picture, then the second; Escape closes"

# 2. A show that waits: still the first picture after three of its seconds, the second after a
#    click.
"$BUILD/bin/velmarrow" "$T/click show.swf" >"$T/out2" 2>&1 &
APP_PID=$!
win=$(wait_window '^click show\.swf - Velmarrow$' 20) || fail "no player window"
wait_colour red 160 120 10 || fail "no first picture"
sleep 3
wait_colour red 160 120 0 || fail "the show did not wait"
xdotool mousemove --window "$win" 160 120 click 1 mousemove 1000 760
wait_colour green 160 120 10 || fail "a click does not move the show on"
kill "$APP_PID"
wait "$APP_PID" 2>/dev/null
APP_PID=
echo "click show: waits, a click moves it on"

# 3. A movie it cannot show: one box, then the program ends with 1.
printf 'ZWS\x0d\x20\x00\x00\x00xxxxxxxxxxxx' >"$T/lzma.swf"
"$BUILD/bin/velmarrow" "$T/lzma.swf" >"$T/out3" 2>&1 &
APP_PID=$!
box=$(wait_window '^Velmarrow$' 20) || fail "no box for a movie it cannot show"
answer_box "$box" Return || fail "the box does not close"
wait "$APP_PID"
rc=$?
APP_PID=
[ $rc -eq 1 ] || fail "the program ended with $rc after the box"
echo "unsupported movie: one box, exit 1"
echo "PASS"
