# Helpers for driving the real program on a private X server, sourced by the checks here and by
# scripts/screenshot. No window manager runs: top-level windows have no frame and sit at 0,0.

# Starts Xvfb on a free display (it picks the number itself) and exports DISPLAY.
# Sets XVFB_PID. Returns 1 when Xvfb cannot be started.
start_xvfb() {
    local workdir=$1 fd_file="$1/xvfb-display"
    : >"$fd_file"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fd_file" \
        >"$workdir/xvfb.log" 2>&1 &
    XVFB_PID=$!
    local i
    for i in $(seq 100); do
        if [ -s "$fd_file" ]; then
            export DISPLAY=":$(tr -d '[:space:]' <"$fd_file")"
            return 0
        fi
        kill -0 "$XVFB_PID" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

stop_xvfb() {
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
    fi
}

# Prints the ids of the program's visible windows whose title matches the regular expression
# (extended grep). The title is read from _NET_WM_NAME, which Qt sets; xdotool's own --name
# search reads only WM_NAME, which Qt leaves empty.
find_windows() {
    local title=$1 id
    for id in $(xdotool search --onlyvisible --class '^velmarrow$' 2>/dev/null); do
        if xdotool getwindowname "$id" 2>/dev/null | grep -Eq -- "$title"; then
            echo "$id"
        fi
    done
}

# Prints the id of the first visible window whose title matches, waiting up to the given
# seconds; returns 1 when none shows up.
wait_window() {
    local title=$1 seconds=$2 i id
    for i in $(seq 0 $((seconds * 5))); do
        id=$(find_windows "$title" | head -n1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        ((i < seconds * 5)) && sleep 0.2
    done
    return 1
}

# Waits up to the given seconds until no visible window's title matches.
wait_window_gone() {
    local title=$1 seconds=$2 i
    for i in $(seq 0 $((seconds * 5))); do
        [ -z "$(find_windows "$title")" ] && return 0
        ((i < seconds * 5)) && sleep 0.2
    done
    return 1
}

# Clicks the middle of a control given in twips (15 twips per pixel at 96 dpi), relative to
# the window; the window's width (8040 twips of client area) gives the scale.
click_twips() {
    local win=$1 left=$2 top=$3 width=$4 height=$5
    local WIDTH HEIGHT X Y SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$win")"
    local x=$(((left + width / 2) * WIDTH / 8040)) y=$(((top + height / 2) * WIDTH / 8040))
    xdotool mousemove --window "$win" "$x" "$y" click 1
}

# Gives a window the keyboard focus and presses a key there.
press_key() {
    local win=$1 key=$2
    timeout 5 xdotool windowfocus --sync "$win" 2>/dev/null || true
    xdotool key --clearmodifiers "$key"
}

# Answers a box with a key and waits until that box has gone; the key is pressed again (up to
# three times) should the first press reach the box before it took the focus.
answer_box() {
    local box=$1 key=$2 try i
    for try in 1 2 3; do
        press_key "$box" "$key"
        for i in $(seq 15); do
            xdotool getwindowname "$box" >/dev/null 2>&1 || return 0
            [ -z "$(xdotool search --onlyvisible --class '^velmarrow$' 2>/dev/null | grep -x "$box")" ] &&
                return 0
            sleep 0.2
        done
    done
    return 1
}

# Saves the whole screen, or the given window, as a PNG.
screenshot() {
    local file=$1 win=${2:-}
    local WIDTH=1024 HEIGHT=768 X=0 Y=0 SCREEN WINDOW
    if [ -n "$win" ]; then
        eval "$(xdotool getwindowgeometry --shell "$win")"
    fi
    ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size "${WIDTH}x${HEIGHT}" \
        -i "${DISPLAY}+${X},${Y}" -frames:v 1 "$file"
}

# The checks that drive the installed program share what follows; each sets BUILD (the build
# folder) and T (its own temporary folder) first.

# Ends a check as skipped (exit code 77): "SKIP: MESSAGE".
skip() {
    echo "SKIP: $*"
    exit 77
}

# Skips the check unless every tool named is installed.
require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || skip "$tool is not installed"
    done
}

# Ends a check: "FAIL: MESSAGE", where the screen was saved ($BUILD/e2e-NAME-failure.png) and
# the program's output ($T/app.log), all on stderr, so that it also works inside $(...).
fail_check() {
    local name=$1
    shift
    {
        echo "FAIL: $*"
        if [ -n "${DISPLAY:-}" ] && screenshot "$BUILD/e2e-$name-failure.png" 2>/dev/null; then
            echo "the screen at that moment: $BUILD/e2e-$name-failure.png"
        fi
        if [ -s "$T/app.log" ]; then
            echo "--- program output"
            cat "$T/app.log"
        fi
    } >&2
    exit 1
}

# Installs the build as `make install` does, into a prefix of the check's own: sets P.
install_for_check() {
    cmake --install "$BUILD" --prefix "$T/prefix" >"$T/install.log" 2>&1 || {
        cat "$T/install.log"
        echo "FAIL: cmake --install"
        exit 1
    }
    P=$T/prefix
}

# install_for_check, then the installed sample images in the array `samples`; the check is
# skipped with fewer than the given number (default 2).
install_with_samples() {
    local least=${1:-2}
    install_for_check
    shopt -s nullglob
    samples=("$P"/lib/velmarrow/Samples/*)
    ((${#samples[@]} >= least)) ||
        skip "${#samples[@]} sample images are installed; the check needs $least"
}

# A fresh user on the real X protocol: an empty home with the desktop folder a desktop session
# creates at first login, a runtime folder of its own, none of the caller's session settings.
fresh_user_session() {
    export HOME=$T/home
    mkdir -p "$HOME/Desktop"
    export XDG_RUNTIME_DIR=$T/run
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS
    export QT_QPA_PLATFORM=xcb
}
