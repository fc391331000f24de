#!/usr/bin/env bash
# The movie player (build/bench/bench_player): start time (to the first picture) and memory of a
# 100-picture 1920x1080 movie and a 4000x3000 one, plain and compressed (-z), pictures dropped
# over a play (due against shown), memory for a short and a long movie, and a movie of 4000x3000
# pictures. Each line ends with the process's peak resident memory (/usr/bin/time, as VmHWM).
# Makes its movies with ffmpeg and the converter in a temporary folder.
# Usage: bench/bench_player.sh BUILD_DIR
set -euo pipefail
BUILD=${1:-build}
CONV=$BUILD/bin/jpeg2swf
PLAY=$BUILD/bench/bench_player
[ -x "$CONV" ] && [ -x "$PLAY" ] || { echo "bench_player: build jpeg2swf and bench_player"; exit 1; }
command -v ffmpeg >/dev/null || { echo "bench_player: ffmpeg missing (scripts/setup)"; exit 1; }
[ -x /usr/bin/time ] || { echo "bench_player: /usr/bin/time missing (scripts/setup)"; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

# Photo-like pictures: a moving Mandelbrot set under grain.
pictures() { # DIR COUNT SIZE
  mkdir -p "$1"
  ffmpeg -v error -f lavfi -i "mandelbrot=s=$3:rate=25" -vf "noise=alls=12:allf=t" \
    -frames:v "$2" -q:v 3 "$1/%04d.jpg"
}
pictures "$WORK/hd" 100 1920x1080
pictures "$WORK/big" 20 4000x3000
"$CONV" -r 12 "$WORK"/hd/*.jpg -o "$WORK/hd100-12fps.swf"
"$CONV" -r 2 "$WORK"/hd/*.jpg -o "$WORK/hd100-2fps.swf"
"$CONV" -r 2 -z "$WORK"/hd/*.jpg -o "$WORK/hd100-2fps-z.swf"
"$CONV" -r 2 "$WORK"/hd/00[01]?.jpg -o "$WORK/hd20.swf"
"$CONV" -r 1 --crossfade 0.5 "$WORK"/hd/00[0-2]?.jpg -o "$WORK/hd30-fade.swf"
"$CONV" -r 2 --crossfade 0.25 "$WORK"/big/*.jpg -o "$WORK/big20-fade.swf"
"$CONV" -r 2 "$WORK"/big/*.jpg -o "$WORK/big20.swf"
"$CONV" -r 2 -z "$WORK"/big/*.jpg -o "$WORK/big20-z.swf"
ls -l "$WORK"/*.swf | awk '{ printf "  %-22s %6.1f MB\n", $NF, $5 / 1048576 }' | sed "s|$WORK/||"

row() { # LABEL MOVIE SECONDS [SIZE]
  printf '%-44s ' "$1"
  if /usr/bin/time -f %M -o "$WORK/peak" "$PLAY" "$WORK/$2" "${@:3}" >"$WORK/line" 2>"$WORK/err"; then
    echo "$(cat "$WORK/line"), peak resident $(($(tail -1 "$WORK/peak") / 1024)) MB"
  else
    echo "failed:"; cat "$WORK/line" "$WORK/err"
  fi
}
echo "start (goal: first picture within 0.5 s; memory: a few decoded pictures, compressed or not):"
row "100 x 1920x1080, plain, 2 s" hd100-2fps.swf 2 1280x720
row "100 x 1920x1080, compressed (-z), 2 s" hd100-2fps-z.swf 2 1280x720
row "20 x 4000x3000, plain, 2 s" big20.swf 2 1024x768
row "20 x 4000x3000, compressed (-z), 2 s" big20-z.swf 2 1024x768
echo "every frame a new picture (goal: shown = due):"
row "100 x 1920x1080 at 12 pictures/s, 1280x720" hd100-12fps.swf 8.5 1280x720
row "100 x 1920x1080 at 12 pictures/s, 1920x1080" hd100-12fps.swf 8.5 1920x1080
row "30 x 1920x1080, crossfades at 12 fps" hd30-fade.swf 10 1280x720
echo "memory, short against long (goal: the same):"
row "20 pictures, 10 s" hd20.swf 10 1280x720
row "100 pictures, 50 s" hd100-2fps.swf 50 1280x720
row "100 pictures, compressed (-z), 50 s" hd100-2fps-z.swf 50 1280x720
echo "4000x3000 pictures (goal: no stall, shown = due):"
row "20 x 4000x3000, crossfades at 12 fps" big20-fade.swf 10 1024x768
