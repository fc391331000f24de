#!/usr/bin/env bash
# "Movie Options" of the INSTALLED program on a private X server, driven with the keyboard and
# the mouse: Alt+P and a click open the dialog; options set by keyboard are written on Enter and
# nothing is written on Escape; music is chosen in the real file dialog; the movie then made
# has the chosen stage, the music as an MP3 stream, and the pictures spread over the music.
# Usage: movie-options-check.sh BUILD     Exit code 77: a tool is missing.
set -uo pipefail
BUILD=$(cd "$1" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/x11.sh"

require_tools Xvfb xdotool ffmpeg ffprobe od

T=$(mktemp -d /tmp/velmarrow-movieoptions.XXXXXX)
APP_PID=''
cleanup() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null && wait "$APP_PID" 2>/dev/null
    stop_xvfb
    rm -rf "$T"
}
trap cleanup EXIT
fail() { fail_check movie-options "$@"; }

install_with_samples

fresh_user_session
mkdir -p "$HOME/Music"
export PATH="$P/bin:$PATH"
start_xvfb "$T" || skip "Xvfb does not start: $(cat "$T/xvfb.log" 2>/dev/null)"

PICS="$T/Фото с отпуска"
mkdir -p "$PICS"
cp "${samples[0]}" "$PICS/первый день.jpg"
cp "${samples[1]}" "$PICS/-second.jpg"
SONG="$HOME/Music/Sommer Lied.mp3"
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=4" -ar 44100 -c:a libmp3lame -b:a 128k \
    "$SONG" || skip "ffmpeg cannot make an MP3"
MOVIE=$HOME/Desktop/output.swf
SETTINGS="$HOME/.config/Marrowind/Velmarrow Software.conf"

(cd "$HOME" && exec velmarrow "$PICS/первый день.jpg" "$PICS/-second.jpg") >"$T/app.log" 2>&1 &
APP_PID=$!
WIN=$(wait_window '^Velmarrow Software$' 20) || fail "the main window did not appear"
sleep 0.5

# Expects a setting's line in the store, within two seconds (OK writes one setting after another).
stored() {
    local i
    for i in $(seq 10); do
        grep -qx -- "$1" "$SETTINGS" 2>/dev/null && return 0
        sleep 0.2
    done
    fail "the store does not hold $1: $(grep -E '^(Movie|Crossfade|Music|Spread|AtEnd|Advance)' "$SETTINGS")"
}

echo "1. Alt+P opens the dialog; options set by keyboard are written on Enter"
press_key "$WIN" alt+p
DLG=$(wait_window '^Movie Options$' 10) || fail "Alt+P does not open Movie Options"
press_key "$DLG" alt+z
xdotool key Down Down # 1280x720
press_key "$DLG" alt+f
xdotool key Down # fit every picture whole
press_key "$DLG" alt+t
xdotool key Down # crossfade
press_key "$DLG" alt+d
xdotool key Down # stay on the last picture
press_key "$DLG" alt+a
xdotool key Down Down # both
press_key "$DLG" Return
wait_window_gone '^Movie Options$' 5 || fail "Enter does not close the dialog"
for line in MovieSize=1280x720 MovieFit=contain Crossfade=1 AtEnd=stop Advance=both; do
    stored "$line"
done

echo "2. a click opens it; Escape writes nothing"
stored Advance=both # the last one written
cp "$SETTINGS" "$T/before.conf"
click_twips "$WIN" 5160 4850 2640 405 # the button in the frame beside the delay
DLG=$(wait_window '^Movie Options$' 10) || fail "a click does not open Movie Options"
press_key "$DLG" alt+z
xdotool key Up
press_key "$DLG" Escape
wait_window_gone '^Movie Options$' 5 || fail "Escape does not close the dialog"
cmp -s "$SETTINGS" "$T/before.conf" || fail "Escape changed the settings"

echo "3. music chosen in the file dialog, the pictures spread over it"
press_key "$WIN" alt+p
DLG=$(wait_window '^Movie Options$' 10) || fail "Alt+P does not open Movie Options again"
press_key "$DLG" alt+c
wait_window '^Music$' 10 >/dev/null || fail "Alt+C does not open the music's file dialog"
sleep 0.5
xdotool type --delay 20 "$SONG"
xdotool key Return
wait_window_gone '^Music$' 5 || fail "the file dialog does not take the typed file"
sleep 0.3 # the dialog has the focus back
press_key "$DLG" alt+s
sleep 0.3
press_key "$DLG" Return
wait_window_gone '^Movie Options$' 5 || fail "Enter does not close the dialog"
stored "Music=$SONG"
stored SpreadOverMusic=True

echo "4. the movie made with them"
click_twips "$WIN" 120 7740 7800 405 # Start Converting
BOX=$(wait_window '^(Velmarrow|Application Error)$' 60) || fail "no result box"
[ "$(xdotool getwindowname "$BOX")" = "Velmarrow" ] || fail "an error box after the run"
[ -f "$MOVIE" ] || fail "no movie at $MOVIE"
answer_box "$BOX" Return || fail "Enter does not close the result box"
errors=$(ffmpeg -v error -i "$MOVIE" -f null - 2>&1)
[ -z "$errors" ] || fail "ffmpeg reads the movie with errors: $errors"
probe=$(ffprobe -v error -show_entries stream=codec_type,codec_name -of default=nw=1 "$MOVIE")
grep -qx codec_name=mp3 <<<"$probe" || fail "the movie has no MP3 stream: $probe"
grep -qx codec_type=video <<<"$probe" || fail "the movie shows no pictures: $probe"
# The header: the frame rectangle (5-bit field size, then four fields), the rate (8.8) and
# the number of frames.
read -ra head <<<"$(od -An -tu1 -j8 -N24 "$MOVIE")"
bits=''
for b in "${head[@]}"; do
    for ((i = 7; i >= 0; i--)); do bits+=$(((b >> i) & 1)); done
done
n=$((2#${bits:0:5}))
field() { echo $((2#${bits:$((5 + $1 * n)):n})); }
width=$((($(field 1) - $(field 0)) / 20))
height=$((($(field 3) - $(field 2)) / 20))
[ "$width"x"$height" = 1280x720 ] || fail "the stage is ${width}x${height}, not 1280x720"
at=$(((5 + 4 * n + 7) / 8))
rate256=$((head[at] + 256 * head[at + 1]))
frames=$((head[at + 2] + 256 * head[at + 3]))
# Two pictures over four seconds of music: the show lasts four seconds, within a frame.
awk -v f="$frames" -v r="$rate256" 'BEGIN { d = f * 256 / r; exit !(d > 4 - 256 / r && d < 4 + 256 / r) }' ||
    fail "the show lasts $frames frames at $rate256/256 a second, not the music's four seconds"
echo "  $MOVIE: ${width}x${height}, $frames frames at $((rate256 / 256)) a second, $(stat -c %s "$MOVIE") bytes"
echo "movie options check OK"
