#!/usr/bin/env bash
# The movie player (build/bench/bench_player): start time of a 100-picture 1920x1080 movie (to
# its first picture), pictures dropped over a play (due against shown), the process's peak memory
# for a short and a long movie, and a movie of 4000x3000 pictures. Makes its movies with ffmpeg
# and the converter in a temporary folder. Usage: bench/bench_player.sh BUILD_DIR
set -euo pipefail
BUILD=${1:-build}
CONV=$BUILD/bin/jpeg2swf
PLAY=$BUILD/bench/bench_player
[ -x "$CONV" ] && [ -x "$PLAY" ] || { echo "bench_player: build jpeg2swf and bench_player"; exit 1; }
command -v ffmpeg >/dev/null || { echo "bench_player: ffmpeg missing (scripts/setup)"; exit 1; }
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
ls -l "$WORK"/*.swf | awk '{ printf "  %-22s %6.1f MB\n", $NF, $5 / 1048576 }' | sed "s|$WORK/||"

row() { # LABEL MOVIE SECONDS [SIZE]
  printf '%-44s ' "$1"
  "$PLAY" "$WORK/$2" "${@:3}"
}
echo "start (goal: first picture within 0.5 s):"
row "100 x 1920x1080, plain, 2 s" hd100-2fps.swf 2 1280x720
row "100 x 1920x1080, compressed (-z), 2 s" hd100-2fps-z.swf 2 1280x720
echo "every frame a new picture (goal: shown = due):"
row "100 x 1920x1080 at 12 pictures/s, 1280x720" hd100-12fps.swf 8.5 1280x720
row "100 x 1920x1080 at 12 pictures/s, 1920x1080" hd100-12fps.swf 8.5 1920x1080
row "30 x 1920x1080, crossfades at 12 fps" hd30-fade.swf 10 1280x720
echo "memory, short against long (goal: the same):"
row "20 pictures, 10 s" hd20.swf 10 1280x720
row "100 pictures, 50 s" hd100-2fps.swf 50 1280x720
echo "4000x3000 pictures (goal: no stall, shown = due):"
row "20 x 4000x3000, crossfades at 12 fps" big20-fade.swf 10 1024x768
