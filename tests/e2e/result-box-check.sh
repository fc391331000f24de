#!/usr/bin/env bash
# The result box of the INSTALLED program on a private X server, driven with the keyboard and
# the mouse: after a successful run it offers "Open Folder" beside OK; Enter and Escape give OK
# and open nothing; "Open Folder" asks the file manager on the session bus to show the movie
# selected (a stand-in file manager prints what it was asked), and opens the folder where there
# is no session bus or no file manager on it. Folder opening is seen through an xdg-open of our
# own, first on PATH.
# Usage: result-box-check.sh BUILD FAKE_FILE_MANAGER     Exit code 77: a tool is missing.
set -uo pipefail
BUILD=$(cd "$1" && pwd)
FILE_MANAGER=$2
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/x11.sh"

require_tools Xvfb xdotool dbus-daemon ffmpeg

T=$(mktemp -d /tmp/velmarrow-resultbox.XXXXXX)
APP_PID=''
BUS_PID=''
FM_PID=''
cleanup() {
    local pid
    for pid in "$APP_PID" "$FM_PID" "$BUS_PID"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null
    done
    [ -n "$APP_PID" ] && wait "$APP_PID" 2>/dev/null
    stop_xvfb
    rm -rf "$T"
}
trap cleanup EXIT
fail() { fail_check result-box "$@"; }

install_with_samples

fresh_user_session
mkdir -p "$T/bin"
OPENED=$T/opened.log
printf '#!/bin/sh\necho "$*" >>"%s"\n' "$OPENED" >"$T/bin/xdg-open"
chmod +x "$T/bin/xdg-open"
export PATH="$T/bin:$P/bin:$PATH"
start_xvfb "$T" || skip "Xvfb does not start: $(cat "$T/xvfb.log" 2>/dev/null)"

# Images in a folder whose name needs encoding in an address.
PICS="$T/Фото с отпуска #1"
mkdir -p "$PICS"
cp "${samples[0]}" "$PICS/первый день.jpg"
cp "${samples[1]}" "$PICS/-second.jpg"
MOVIE=$HOME/Desktop/output.swf
SETTINGS="$HOME/.config/Marrowind/Velmarrow Software.conf"

start_app() {
    (cd "$HOME" && exec velmarrow "$PICS/первый день.jpg" "$PICS/-second.jpg") >"$T/app.log" 2>&1 &
    APP_PID=$!
    WIN=$(wait_window '^Velmarrow Software$' 20) || fail "the main window did not appear"
    sleep 0.5
    : >"$OPENED" # start-up may open the maker's home page
}
stop_app() {
    kill "$APP_PID" 2>/dev/null
    wait "$APP_PID" 2>/dev/null
    APP_PID=
}
# "Start Converting"; sets BOX to the result box.
convert() {
    local movie=$1
    rm -f "$movie"
    click_twips "$WIN" 120 7740 7800 405
    BOX=$(wait_window '^(Velmarrow|Application Error)$' 30) || fail "no result box"
    [ "$(xdotool getwindowname "$BOX")" = Velmarrow ] || fail "an error box"
    [ -f "$movie" ] || fail "the result box appeared, but $movie is not there"
    sleep 0.3
}
opened() { wc -l <"$OPENED"; }
uri() { python3 -c 'import pathlib,sys; print(pathlib.Path(sys.argv[1]).as_uri())' "$1"; }
# Waits until the stand-in file manager has printed the given number of requests.
requests() {
    local want=$1
    for _ in $(seq 25); do
        [ "$(grep -c '^ShowItems' "$T/fm.log")" -ge "$want" ] && return 0
        sleep 0.2
    done
    return 1
}

echo "1. no session bus"
start_app
for key in Return Escape; do
    convert "$MOVIE"
    answer_box "$BOX" "$key" || fail "$key does not close the result box"
    sleep 0.5
    [ "$(opened)" = 0 ] || fail "$key opened $(cat "$OPENED")"
    echo "   $key: OK, nothing opened"
done
convert "$MOVIE"
answer_box "$BOX" alt+o || fail "Alt+O (Open Folder) does not close the result box"
sleep 1
[ "$(cat "$OPENED")" = "$(uri "$HOME/Desktop")" ] || fail "Open Folder opened '$(cat "$OPENED")'"
echo "   Open Folder: the folder opened"
stop_app

echo "2. a session bus, no file manager on it"
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) || skip "dbus-daemon does not start"
DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
export DBUS_SESSION_BUS_ADDRESS
BUS_PID=$(sed -n 2p <<<"$bus")
start_app
convert "$MOVIE"
answer_box "$BOX" alt+o || fail "Alt+O (Open Folder) does not close the result box"
for _ in $(seq 25); do [ "$(opened)" = 1 ] && break; sleep 0.2; done
[ "$(cat "$OPENED")" = "$(uri "$HOME/Desktop")" ] || fail "Open Folder opened '$(cat "$OPENED")'"
echo "   Open Folder: the folder opened"

echo "3. a file manager on the bus"
"$FILE_MANAGER" >"$T/fm.log" 2>&1 &
FM_PID=$!
for _ in $(seq 50); do grep -q '^ready' "$T/fm.log" && break; sleep 0.1; done
grep -q '^ready' "$T/fm.log" || fail "the stand-in file manager did not start: $(cat "$T/fm.log")"
: >"$OPENED"
convert "$MOVIE"
answer_box "$BOX" alt+o || fail "Alt+O (Open Folder) does not close the result box"
requests 1 || fail "the file manager was not asked"
[ "$(grep '^ShowItems' "$T/fm.log")" = "ShowItems $(uri "$MOVIE") []" ] ||
    fail "the file manager was asked: $(grep '^ShowItems' "$T/fm.log")"
sleep 0.5
[ "$(opened)" = 0 ] || fail "the folder was opened too: $(cat "$OPENED")"
echo "   Open Folder: $(grep '^ShowItems' "$T/fm.log")"
stop_app

echo "4. one to one beside the images, Open Folder clicked"
printf '[General]\nDelay=1\nOption1=0\nOption2=1\nOption3=0\nOption4=1\n' >"$SETTINGS"
start_app
convert "$PICS/-second.swf"
# The box has no frame and sits at 0,0; its buttons are at its bottom right, "Open Folder" last.
eval "$(xdotool getwindowgeometry --shell "$BOX")"
xdotool mousemove --window "$BOX" $((WIDTH - 60)) $((HEIGHT - 25)) click 1
wait_window_gone '^Velmarrow$' 5 || fail "a click on Open Folder does not close the result box"
requests 2 || fail "the file manager was not asked"
expected="ShowItems $(uri "$PICS/первый день.swf") $(uri "$PICS/-second.swf") []"
[ "$(grep '^ShowItems' "$T/fm.log" | tail -n1)" = "$expected" ] ||
    fail "the file manager was asked: $(grep '^ShowItems' "$T/fm.log" | tail -n1)"
[ "$(opened)" = 0 ] || fail "the folder was opened too: $(cat "$OPENED")"
echo "   Open Folder: both movies shown"
stop_app

echo "result box check OK"
