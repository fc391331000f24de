#!/usr/bin/env bash
# The movie player against Ruffle (/work/shared/player, set up by its `setup`): movies of every
# kind the converter writes, each timeline frame drawn by both at the stage's size and compared
# (PSNR, ImageMagick). Not part of `make test`: it needs Chromium and Ruffle's npm package.
# Usage: tests/manual/player_ruffle.sh BUILD_DIR [PLAYER_DIR]   (MIN_DB=35)
# Prints per movie the frames compared, the lowest PSNR and the frame it was in.
set -uo pipefail
BUILD=${1:-build}
PLAYER=${2:-/work/shared/player}
MIN_DB=${MIN_DB:-35}
CONV=$BUILD/bin/jpeg2swf
DUMP=$BUILD/bench/bench_player
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export QT_QPA_PLATFORM=offscreen

# Photo-like pictures of different sizes and shapes.
ffmpeg -v error -f lavfi -i "mandelbrot=s=640x480" -vf "noise=alls=10:allf=t" -frames:v 2 \
  -q:v 3 "$WORK/a%d.jpg"
ffmpeg -v error -f lavfi -i "testsrc2=s=480x640" -frames:v 1 -q:v 3 "$WORK/b1.jpg"
ffmpeg -v error -f lavfi -i "smptehdbars=s=800x450" -frames:v 1 -q:v 3 "$WORK/c1.jpg"
IN=("$WORK/a1.jpg" "$WORK/b1.jpg" "$WORK/c1.jpg" "$WORK/a2.jpg")

movie() { # NAME OPTIONS...
  local name=$1
  shift
  "$CONV" "$@" "${IN[@]}" -o "$WORK/$name.swf" 2>/dev/null || { echo "$name: converter failed"; return 1; }
}
movie plain -r 2
movie compressed -r 2 -z
movie contain -r 2 --fit contain -W 640 -H 360 -b 203040
movie cover -r 2 --fit cover -W 500 -H 500
movie crossfade -r 1 --crossfade 0.5
movie stop -r 2 --end stop
movie click -r 1 --advance click
movie both -r 1 --advance both --crossfade 0.25

fail=0
for m in plain compressed contain cover crossfade stop both; do
  mkdir -p "$WORK/$m.ruffle" "$WORK/$m.ours"
  if ! "$PLAYER/render" "$WORK/$m.swf" "$WORK/$m.ruffle" >"$WORK/$m.log" 2>&1; then
    echo "$m: Ruffle failed: $(tail -1 "$WORK/$m.log")"
    fail=1
    continue
  fi
  "$DUMP" --frames "$WORK/$m.swf" "$WORK/$m.ours" || { echo "$m: player failed"; fail=1; continue; }
  low=999 at=0 n=0
  for f in "$WORK/$m.ruffle"/frame*.png; do
    ours="$WORK/$m.ours/$(basename "$f")"
    [ -f "$ours" ] || { echo "$m: no frame $(basename "$f") of ours"; fail=1; continue; }
    db=$(compare -metric PSNR "$f" "$ours" /dev/null 2>&1 | awk '{ print ($1 == "inf" ? 99 : $1) }')
    n=$((n + 1))
    if awk -v a="$db" -v b="$low" 'BEGIN { exit !(a < b) }'; then low=$db at=$(basename "$f"); fi
  done
  verdict=PASS
  awk -v a="$low" -v b="$MIN_DB" 'BEGIN { exit !(a < b) }' && { verdict=FAIL; fail=1; }
  printf '%-11s %3d frames, lowest %6s dB (%s) %s\n' "$m" "$n" "$low" "$at" "$verdict"
done
# A show that waits for the viewer does not play on by itself, so Ruffle's pictures are taken
# as a viewer moves it on (a click, Right, Left) and compared with the frames each stop shows:
# its pictures are one frame each.
mkdir -p "$WORK/click.ruffle" "$WORK/click.ours"
"$DUMP" --frames "$WORK/click.swf" "$WORK/click.ours"
if "$PLAYER/interact" "$WORK/click.swf" "$WORK/click.ruffle" wait:1.5 shot:start click wait:1.5 \
  shot:click key:ArrowRight wait:1.5 shot:right key:ArrowLeft wait:1.5 shot:left wait:2 \
  shot:waits >"$WORK/click.log" 2>&1; then
  for pair in start:1 click:2 right:3 left:2 waits:2; do
    shot=${pair%%:*} frame=$(printf 'frame%03d.png' "${pair##*:}")
    db=$(compare -metric PSNR "$WORK/click.ruffle/$shot.png" "$WORK/click.ours/$frame" /dev/null 2>&1 |
      awk '{ print ($1 == "inf" ? 99 : $1) }')
    verdict=PASS
    awk -v a="$db" -v b="$MIN_DB" 'BEGIN { exit !(a < b) }' && { verdict=FAIL; fail=1; }
    printf 'click      after %-6s against our %s: %6s dB %s\n' "$shot" "$frame" "$db" "$verdict"
  done
else
  echo "click: Ruffle failed: $(tail -1 "$WORK/click.log")"
  fail=1
fi
exit $fail
