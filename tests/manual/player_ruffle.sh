#!/usr/bin/env bash
# The movie player against Ruffle (/work/shared/player, set up by its `setup`): movies of every
# kind the converter writes, each timeline frame drawn by both at the stage's size and compared
# (PSNR, ImageMagick). Not part of `make test`: it needs Chromium and Ruffle's npm package.
# Usage: tests/manual/player_ruffle.sh BUILD_DIR [--corpus] [PLAYER_DIR]   (MIN_DB=35)
# Prints per movie the frames compared, the lowest PSNR and the frame it was in.
# --corpus compares instead the converter's test pictures, each made one to one, and many-to-one
# movies of the benchmarks' kinds (fewer pictures of each), then sums up: movies and frames
# compared, the lowest PSNR and where, and apart the movies Ruffle or the player refuses.
set -uo pipefail
BUILD=${1:-build}
shift || true
CORPUS=0
if [ "${1:-}" = --corpus ]; then
  CORPUS=1
  shift
fi
PLAYER=${1:-/work/shared/player}
HERE=$(cd "$(dirname "$0")/../.." && pwd)
MIN_DB=${MIN_DB:-35}
CONV=$BUILD/bin/jpeg2swf
DUMP=$BUILD/bench/bench_player
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export QT_QPA_PLATFORM=offscreen

# judge NAME: WORK/NAME.swf drawn by Ruffle and by the player, frame by frame; one line, and the
# sums below. A movie either refuses is told apart (REFUSED) with the last line it printed.
TOTAL_MOVIES=0 TOTAL_FRAMES=0 ALL_LOW=999 ALL_AT="" REFUSED=() LOW=()
judge() {
  local m=$1 f ours db low=999 at="" n=0 verdict
  mkdir -p "$WORK/$m.ruffle" "$WORK/$m.ours"
  if ! "$PLAYER/render" "$WORK/$m.swf" "$WORK/$m.ruffle" >"$WORK/$m.log" 2>&1; then
    echo "$m: Ruffle refuses it: $(grep -m1 -i 'error' "$WORK/$m.log" || tail -1 "$WORK/$m.log")"
    REFUSED+=("$m: Ruffle: $(grep -m1 -i 'error' "$WORK/$m.log" || tail -1 "$WORK/$m.log")")
    return 2
  fi
  if ! "$DUMP" --frames "$WORK/$m.swf" "$WORK/$m.ours" >"$WORK/$m.ourlog" 2>&1; then
    echo "$m: the player refuses it: $(tail -1 "$WORK/$m.ourlog")"
    REFUSED+=("$m: player: $(tail -1 "$WORK/$m.ourlog")")
    return 1
  fi
  for f in "$WORK/$m.ruffle"/frame*.png; do
    ours="$WORK/$m.ours/$(basename "$f")"
    [ -f "$ours" ] || { echo "$m: no frame $(basename "$f") of ours"; n=-1; break; }
    db=$(compare -metric PSNR "$f" "$ours" /dev/null 2>&1 | awk '{ print ($1 == "inf" ? 99 : $1) }')
    n=$((n + 1))
    if awk -v a="$db" -v b="$low" 'BEGIN { exit !(a < b) }'; then low=$db at=$(basename "$f"); fi
  done
  ((n < 0)) && { LOW+=("$m: frames missing"); return 1; }
  TOTAL_MOVIES=$((TOTAL_MOVIES + 1)) TOTAL_FRAMES=$((TOTAL_FRAMES + n))
  if awk -v a="$low" -v b="$ALL_LOW" 'BEGIN { exit !(a < b) }'; then ALL_LOW=$low ALL_AT="$m $at"; fi
  verdict=PASS
  if awk -v a="$low" -v b="$MIN_DB" 'BEGIN { exit !(a < b) }'; then
    verdict=FAIL
    LOW+=("$m: $low dB at $at")
  fi
  printf '%-11s %3d frames, lowest %6s dB (%s) %s\n' "$m" "$n" "$low" "$at" "$verdict"
  [ $verdict = PASS ]
}

if ((CORPUS)); then
  fail=0
  # One to one: every file among the converter's test pictures that it accepts.
  NOT_ACCEPTED=()
  while IFS= read -r -d '' file; do
    name=${file#"$HERE/tests/jpeg2swf/fixtures/"}
    name=${name%.jpg}
    name=${name//\//-}
    if ! "$CONV" "$file" -o "$WORK/$name.swf" >/dev/null 2>"$WORK/$name.convlog"; then
      NOT_ACCEPTED+=("$name: $(tail -1 "$WORK/$name.convlog" | sed 's/.*: //')")
      continue
    fi
    judge "$name" || fail=1
  done < <(find "$HERE/tests/jpeg2swf/fixtures" -type f -print0 | sort -z)
  # Many to one, the benchmarks' kinds with fewer pictures: photo-like 1920x1080 pictures at
  # three qualities, flipped, and a fractal; small 320x240 ones; a --skip-bad run with cut
  # pictures among them; and camera-size photos fitted to 1920x1080, with a crossfade and music.
  mkdir -p "$WORK/big" "$WORK/small" "$WORK/cam" "$WORK/cut"
  ffmpeg -v error -f lavfi -i "testsrc2=s=1920x1080:r=25" -vf "noise=alls=18:allf=t+u" \
    -frames:v 2 -q:v 2 -start_number 1 "$WORK/big/%04d.jpg"
  ffmpeg -v error -f lavfi -i "testsrc2=s=1920x1080:r=25" -vf "noise=alls=18:allf=t+u,hflip" \
    -frames:v 2 -q:v 3 -start_number 3 "$WORK/big/%04d.jpg"
  ffmpeg -v error -f lavfi -i "testsrc2=s=1920x1080:r=25" -vf "noise=alls=18:allf=t+u,vflip" \
    -frames:v 2 -q:v 4 -start_number 5 "$WORK/big/%04d.jpg"
  ffmpeg -v error -f lavfi -i "mandelbrot=s=1920x1080:r=25:start_scale=1.5" \
    -vf "noise=alls=14:allf=t+u" -frames:v 2 -q:v 4 -start_number 7 "$WORK/big/%04d.jpg"
  ffmpeg -v error -f lavfi -i "testsrc2=s=320x240:r=25" -vf "noise=alls=12:allf=t+u" \
    -frames:v 20 -q:v 3 -start_number 1 "$WORK/small/%04d.jpg"
  ffmpeg -v error -f lavfi -i "testsrc2=s=4000x3000:r=25" -vf "noise=alls=14:allf=t+u" \
    -frames:v 3 -q:v 3 -start_number 1 "$WORK/cam/%02d.jpg"
  ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=30" -ac 2 \
    -c:a libmp3lame -b:a 128k "$WORK/music.mp3"
  BIG=("$WORK"/big/*.jpg) SMALL=("$WORK"/small/*.jpg) CAM=("$WORK"/cam/*.jpg)
  MIXED=()
  for ((i = 0; i < 10; i++)); do
    f=${BIG[i % ${#BIG[@]}]}
    if ((i % 5 == 4)); then
      head -c $(($(stat -c %s "$f") / 2)) "$f" >"$WORK/cut/$i.jpg"
      MIXED+=("$WORK/cut/$i.jpg")
    else
      MIXED+=("$f")
    fi
  done
  many() { # NAME OPTIONS... -- PICTURES...
    local name=$1 opts=()
    shift
    while [ "$1" != -- ]; do opts+=("$1") && shift; done
    shift
    local status=0
    "$CONV" "${opts[@]}" "$@" -o "$WORK/$name.swf" >/dev/null 2>"$WORK/$name.convlog" || status=$?
    # 3: pictures were left out (--skip-bad), the movie is made.
    ((status == 0 || status == 3)) || { echo "$name: converter failed: $(tail -1 "$WORK/$name.convlog")"; return 1; }
  }
  many big -r 2 -- "${BIG[@]}" && { judge big || fail=1; }
  many small -r 2 -- "${SMALL[@]}" && { judge small || fail=1; }
  many skipbad -r 2 --skip-bad -- "${MIXED[@]}" && { judge skipbad || fail=1; }
  many camcontain -r 0.2 -W 1920 -H 1080 --fit contain -- "${CAM[@]}" && { judge camcontain || fail=1; }
  many camcover -r 0.2 -W 1920 -H 1080 --fit cover -- "${CAM[@]}" && { judge camcover || fail=1; }
  many camfade -r 0.2 -W 1920 -H 1080 --fit contain --crossfade 1 -- "${CAM[@]}" &&
    { judge camfade || fail=1; }
  many cammusic -r 0.2 -W 1920 -H 1080 --fit contain --audio "$WORK/music.mp3" -- "${CAM[@]}" &&
    { judge cammusic || fail=1; }
  echo
  echo "compared: $TOTAL_MOVIES movies, $TOTAL_FRAMES frames; lowest $ALL_LOW dB ($ALL_AT)"
  echo "under $MIN_DB dB: ${#LOW[@]}"
  for l in "${LOW[@]}"; do echo "  $l"; done
  echo "refused by Ruffle or the player: ${#REFUSED[@]}"
  for l in "${REFUSED[@]}"; do echo "  $l"; done
  echo "test files the converter does not accept (no movie): ${#NOT_ACCEPTED[@]}"
  for l in "${NOT_ACCEPTED[@]}"; do echo "  $l"; done
  [ "${KEEP:-}" ] && { trap - EXIT; echo "frames kept in $WORK"; }
  exit $fail
fi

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
