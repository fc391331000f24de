#!/usr/bin/env bash
# First-run check: the INSTALLED program, started in a fresh home folder on a private X server,
# driven as a user would with the mouse and the keyboard.
#  1. No arguments: "Load Sample/Example Files" (the question whether to open the sample folder
#     is answered No), then "Start Converting" in many-to-one mode; the movie lands in the
#     default output folder, the desktop folder, and ffprobe reads it back.
#  2. Files and a folder opened with the launcher's command line, as a file manager's
#     "Open with" passes them: they start in the list, the folder with its sub-folders;
#     "Start Converting" makes a movie of exactly those images.
# Usage: first-run-check.sh BUILD        Exit code 77: a tool or a shipped piece is missing.
set -uo pipefail
BUILD=$(cd "$1" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/x11.sh"

require_tools Xvfb xdotool ffprobe ffmpeg

T=$(mktemp -d /tmp/velmarrow-firstrun.XXXXXX)
APP_PID=
cleanup() {
    if [ -n "$APP_PID" ]; then
        kill "$APP_PID" 2>/dev/null
        wait "$APP_PID" 2>/dev/null
    fi
    stop_xvfb
    rm -rf "$T"
}
trap cleanup EXIT
fail() { fail_check first-run "$@"; }

install_with_samples 1
if "$P/bin/jpeg2swf" --help 2>&1 | grep -q 'not built yet'; then
    skip "jpeg2swf is still a placeholder"
fi

fresh_user_session
export PATH="$P/bin:$PATH"
start_xvfb "$T" || skip "Xvfb does not start: $(cat "$T/xvfb.log" 2>/dev/null)"

MAIN='^Velmarrow Software$'
BOX='^Velmarrow$'
ANY_BOX='^(Velmarrow|Application Error)$'

# Waits for the program's next box; an error box fails the check (the screenshot shows it).
wait_box() {
    local what=$1 seconds=$2 box
    box=$(wait_window "$ANY_BOX" "$seconds") || fail "no box after $what"
    [ "$(xdotool getwindowname "$box")" = "Application Error" ] && fail "an error box after $what"
    echo "$box"
}

# Runs a command line (the installed program found through PATH) in the given working folder.
start_app() {
    local folder=$1
    shift
    (cd "$folder" && exec "$@") >"$T/app.log" 2>&1 &
    APP_PID=$!
    WIN=$(wait_window "$MAIN" 20) || fail "the main window did not appear"
    sleep 0.5
    wait_window "$ANY_BOX" 0 >/dev/null && fail "a box is open at start-up"
}

stop_app() {
    kill "$APP_PID" 2>/dev/null
    wait "$APP_PID" 2>/dev/null
    APP_PID=
    wait_window_gone "$MAIN" 10 || fail "the main window stays after the program ended"
}

# Clicks "Start Converting", waits for the result box, closes it and checks the movie.
convert_and_check() {
    local movie=$1 frames=$2 seconds=$3
    click_twips "$WIN" 120 7740 7800 405
    local box
    box=$(wait_box "'Start Converting'" "$seconds") || exit 1
    [ -f "$movie" ] || fail "the result box appeared, but $movie is not there"
    answer_box "$box" Return || fail "the result box does not close with Return"
    local probe
    probe=$(ffprobe -v error -count_frames -show_entries format=format_name:stream=codec_type,nb_read_frames \
        -of default=noprint_wrappers=1 "$movie" 2>&1) || fail "ffprobe cannot read $movie: $probe"
    grep -qx 'format_name=swf' <<<"$probe" || fail "$movie is no SWF movie: $probe"
    grep -qx 'codec_type=video' <<<"$probe" || fail "$movie shows no pictures: $probe"
    local read
    read=$(sed -n 's/^nb_read_frames=//p' <<<"$probe" | head -n1)
    [ "$read" = "$frames" ] || fail "$movie holds $read pictures, expected $frames: $probe"
    echo "  $movie: $(stat -c %s "$movie") bytes, $read pictures"
}

MOVIE=$HOME/Desktop/output.swf

echo "1. first start, samples, many to one"
start_app "$HOME" velmarrow
click_twips "$WIN" 4080 3760 3840 405 # Load Sample/Example Files
question=$(wait_box "'Load Sample/Example Files'" 10) || exit 1
answer_box "$question" Escape || fail "the question does not close with Escape" # No
wait_window_gone "$ANY_BOX" 2 || fail "a box after answering No"
convert_and_check "$MOVIE" "${#samples[@]}" $((${#samples[@]} + 30))
[ -f "$HOME/.config/Marrowind/Velmarrow Software.conf" ] ||
    fail "the settings are not in ~/.config/Marrowind/Velmarrow Software.conf"
stop_app

echo "2. files and folders opened through the launcher, as a file manager does"
rm -f "$MOVIE"
mkdir -p "$T/pics/trip/day 2"
cp "${samples[0]}" "$T/pics/trip/first.jpg"
cp "${samples[0]}" "$T/pics/trip/day 2/second.jpg"
cp "${samples[0]}" "$T/pics/trip/~lock.jpg" # not an image the user means: skipped like a drop
cp "${samples[0]}" "$T/pics/single.jpg"
# The launcher's command line with %F replaced by the chosen files, as the desktop does it; the
# folder brings the file of its sub-folder too.
exec_line=$(sed -n 's/^Exec=//p' "$P/share/applications/velmarrow.desktop")
read -ra words <<<"$exec_line"
command=()
for w in "${words[@]}"; do
    if [ "$w" = "%F" ]; then
        command+=("$T/pics/single.jpg" "$T/pics/trip")
    else
        command+=("$w")
    fi
done
[ "${#command[@]}" -gt "${#words[@]}" ] || fail "the launcher's command line takes no files: $exec_line"
start_app "$HOME" "${command[@]}"
convert_and_check "$MOVIE" 3 30
stop_app

echo "first-run check OK"
