#!/usr/bin/env bash
# Converter benchmark: jpeg2swf's many-to-one and one-frame times and peak memory, side by side
# with the validated floor (every file read once + every image decoded once at libjpeg-turbo's
# fastest setting, bench/jpeg_floor.cpp) and with ffmpeg's SWF muxer in copy mode (which
# checks nothing). Usage: bench/bench_jpeg2swf.sh BUILD_DIR   (REPS=3, ONE_FRAME_RUNS=30)
set -euo pipefail
BUILD=${1:-build}
CONV=$BUILD/bin/jpeg2swf
FLOOR=$BUILD/bench/jpeg_floor
REPS=${REPS:-3}
ONE_FRAME_RUNS=${ONE_FRAME_RUNS:-30}

for need in "$CONV" "$FLOOR"; do
  [ -x "$need" ] || { echo "bench_jpeg2swf: $need is not built"; exit 1; }
done
command -v ffmpeg >/dev/null || { echo "bench_jpeg2swf: ffmpeg missing (scripts/setup)"; exit 1; }
[ -x /usr/bin/time ] || { echo "bench_jpeg2swf: /usr/bin/time missing (scripts/setup)"; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }

# measure CMD...: runs it REPS times; sets SECONDS_BEST (fastest run) and RSS_KB (largest peak).
# The command must end with status STATUS (0 unless set).
measure() {
  SECONDS_BEST=""
  RSS_KB=0
  local i t0 t1 s m status
  for ((i = 0; i < REPS; i++)); do
    t0=$EPOCHREALTIME
    status=0
    /usr/bin/time -f %M -o "$WORK/rss" "$@" >/dev/null 2>"$WORK/err" || status=$?
    if ((status != ${STATUS:-0})); then
      echo "bench_jpeg2swf: failed: ${*:1:3} ..."
      head -5 "$WORK/err"
      exit 1
    fi
    t1=$EPOCHREALTIME
    s=$(elapsed "$t0" "$t1")
    m=$(tail -1 "$WORK/rss")
    if [ -z "$SECONDS_BEST" ] || awk -v a="$s" -v b="$SECONDS_BEST" 'BEGIN { exit !(a < b) }'; then
      SECONDS_BEST=$s
    fi
    if ((m > RSS_KB)); then RSS_KB=$m; fi
  done
}

row() { # label seconds rss_kb
  awk -v l="$1" -v s="$2" -v k="$3" 'BEGIN {
    if (k == "") printf "  %-46s %9.3f\n", l, s; else printf "  %-46s %9.3f %9.1f\n", l, s, k / 1024 }'
}

# timed_row LABEL CMD...: measures CMD and prints its row; SECONDS_BEST and RSS_KB stay set.
timed_row() {
  local label=$1
  shift
  measure "$@"
  row "$label" "$SECONDS_BEST" "$RSS_KB"
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "machine: $(nproc) cores; load average at start: $(load)"

# ---- corpus --------------------------------------------------------------------------------
mkdir -p "$WORK/big" "$WORK/small" "$WORK/out"
# Photo-like 1920x1080 pictures: fine detail and grain, 300 to 900 KB.
ffmpeg -v error -y -f lavfi -i "testsrc2=s=1920x1080:r=25" -vf "noise=alls=18:allf=t+u" \
  -frames:v 25 -q:v 2 -start_number 1 "$WORK/big/%04d.jpg"
ffmpeg -v error -y -f lavfi -i "testsrc2=s=1920x1080:r=25" -vf "noise=alls=18:allf=t+u,hflip" \
  -frames:v 25 -q:v 3 -start_number 26 "$WORK/big/%04d.jpg"
ffmpeg -v error -y -f lavfi -i "testsrc2=s=1920x1080:r=25" -vf "noise=alls=18:allf=t+u,vflip" \
  -frames:v 25 -q:v 4 -start_number 51 "$WORK/big/%04d.jpg"
ffmpeg -v error -y -f lavfi -i "mandelbrot=s=1920x1080:r=25:start_scale=1.5" \
  -vf "noise=alls=14:allf=t+u" -frames:v 25 -q:v 4 -start_number 76 "$WORK/big/%04d.jpg"
ffmpeg -v error -y -f lavfi -i "testsrc2=s=320x240:r=25" -vf "noise=alls=12:allf=t+u" \
  -frames:v 200 -q:v 3 -start_number 1 "$WORK/small/%04d.jpg"
BIG=("$WORK"/big/*.jpg)
SMALL=("$WORK"/small/*.jpg)
stats() { stat -c %s "$@" | sort -n | awk '{ s += $1; a[NR] = $1 } END {
  printf "%d files, %d to %d KB (mean %d KB, %.1f MB in all)", NR, a[1] / 1024, a[NR] / 1024, s / NR / 1024, s / 1048576 }'; }
echo "corpus: 1920x1080 photos: $(stats "${BIG[@]}")"
echo "        320x240 pictures: $(stats "${SMALL[@]}")"
LARGEST=$(stat -c %s "${BIG[@]}" | sort -n | tail -1)
cat "${BIG[@]}" "${SMALL[@]}" >/dev/null # into the page cache

# ---- many to one ---------------------------------------------------------------------------
many_to_one() { # title dir files...
  local title=$1 dir=$2
  shift 2
  echo
  printf '%s (best of %d)%*s %9s %9s\n' "$title" "$REPS" $((33 - ${#title})) "" "seconds" "peak MB"
  timed_row "jpeg2swf -r 2" "$CONV" -r 2 "$@" -o "$WORK/out/ours.swf"
  local ours=$SECONDS_BEST
  timed_row "floor: cat to /dev/null" cat "$@"
  local cat_s=$SECONDS_BEST
  timed_row "floor: one fastest decode each" "$FLOOR" "$@"
  local dec_s=$SECONDS_BEST
  timed_row "floor: one fastest decode each at 1/8" "$FLOOR" --scale8 "$@"
  local floor_s
  floor_s=$(awk -v a="$cat_s" -v b="$dec_s" 'BEGIN { printf "%.4f", a + b }')
  row "validated floor (cat + fastest decode)" "$floor_s" ""
  timed_row "ffmpeg swf muxer, copy (checks nothing)" \
    ffmpeg -v error -y -framerate 2 -i "$dir/%04d.jpg" -c:v copy -f swf "$WORK/out/ffmpeg.swf"
  awk -v o="$ours" -v f="$floor_s" -v m="$SECONDS_BEST" 'BEGIN {
    printf "  jpeg2swf = %.2f x the validated floor, %.2f x ffmpeg copy\n", o / f, o / m }'
  printf '  movie sizes: jpeg2swf %d KB, ffmpeg %d KB\n' \
    $(($(stat -c %s "$WORK/out/ours.swf") / 1024)) $(($(stat -c %s "$WORK/out/ffmpeg.swf") / 1024))
}
many_to_one "100 photos 1920x1080, many to one" "$WORK/big" "${BIG[@]}"
many_to_one "200 pictures 320x240, many to one" "$WORK/small" "${SMALL[@]}"

# ---- one frame -----------------------------------------------------------------------------
median_ms() { # runs cmd N times, prints the median wall time in ms
  local n=$1 i t0 t1
  shift
  for ((i = 0; i < n; i++)); do
    t0=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    t1=$EPOCHREALTIME
    elapsed "$t0" "$t1"
    echo
  done | sort -n | awk '{ a[NR] = $1 } END { printf "%.1f", a[int((NR + 1) / 2)] * 1000 }'
}
ONE=${BIG[0]}
echo
echo "one frame, one 1920x1080 photo of $(($(stat -c %s "$ONE") / 1024)) KB (median of $ONE_FRAME_RUNS runs)"
"$CONV" "$ONE" -o "$WORK/out/one.swf" # warm
if command -v hyperfine >/dev/null; then
  hyperfine -N -w 3 -r "$ONE_FRAME_RUNS" "$CONV $ONE -o $WORK/out/one.swf" 2>/dev/null | sed -n '2,3p'
fi
ours_ms=$(median_ms "$ONE_FRAME_RUNS" "$CONV" "$ONE" -o "$WORK/out/one.swf")
ff_ms=$(median_ms 10 ffmpeg -v error -y -i "$ONE" -c:v copy -f swf "$WORK/out/one-ffmpeg.swf")
awk -v o="$ours_ms" -v f="$ff_ms" 'BEGIN {
  printf "  %-46s %9.1f ms   target < 15 ms: %s\n", "jpeg2swf IN -o OUT", o, (o < 15 ? "PASS" : "FAIL")
  printf "  %-46s %9.1f ms\n", "ffmpeg swf muxer, copy", f }'

# ---- memory for 1,000 images ---------------------------------------------------------------
THOUSAND=()
for ((i = 0; i < 10; i++)); do THOUSAND+=("${BIG[@]}"); done
echo
echo "peak memory, 1,000 photos many to one (the 100 photos ten times)"
REPS=1 measure "$CONV" -r 2 "${THOUSAND[@]}" -o "$WORK/out/thousand.swf"
awk -v k="$RSS_KB" -v l="$LARGEST" -v s="$SECONDS_BEST" 'BEGIN {
  t = (2 * l + 16 * 1048576) / 1048576
  printf "  %-46s %9.1f MB   target < 2 x %.0f KB + 16 MB = %.1f MB: %s (%.1f s)\n",
    "jpeg2swf peak RSS", k / 1024, l / 1024, t, (k / 1024 < t ? "PASS" : "FAIL"), s }'
rm -f "$WORK/out/thousand.swf"

# ---- --skip-bad: damaged images left out as the movie is written ---------------------------
# 300 photos, every fifth of them cut in half (truncated in its scan data), against the movie of
# the 240 whole ones alone, which --skip-bad must give byte for byte.
mkdir -p "$WORK/cut"
GOOD=()
MIXED=()
for ((i = 0; i < 300; i++)); do
  f=${BIG[i % ${#BIG[@]}]}
  if ((i % 5 == 4)); then
    c="$WORK/cut/$i.jpg"
    head -c $(($(stat -c %s "$f") / 2)) "$f" >"$c"
    MIXED+=("$c")
  else
    MIXED+=("$f")
    GOOD+=("$f")
  fi
done
skip_bad() { # title options...
  local title=$1 r good_s="" good_kb=0 mixed_s="" mixed_kb=0
  shift
  echo
  printf '%s (best of %d)%*s %9s %9s\n' "$title" "$REPS" $((33 - ${#title})) "" "seconds" "peak MB"
  # The two runs take turns, so that a change of the machine's load falls on both.
  for ((r = 0; r < REPS; r++)); do
    REPS=1 measure "$CONV" "$@" -r 2 "${GOOD[@]}" -o "$WORK/out/good.swf"
    good_s=$(awk -v a="$SECONDS_BEST" -v b="$good_s" 'BEGIN { print (b == "" || a < b) ? a : b }')
    if ((RSS_KB > good_kb)); then good_kb=$RSS_KB; fi
    STATUS=3 REPS=1 measure "$CONV" "$@" --skip-bad -r 2 "${MIXED[@]}" -o "$WORK/out/mixed.swf"
    mixed_s=$(awk -v a="$SECONDS_BEST" -v b="$mixed_s" 'BEGIN { print (b == "" || a < b) ? a : b }')
    if ((RSS_KB > mixed_kb)); then mixed_kb=$RSS_KB; fi
  done
  row "the ${#GOOD[@]} whole photos" "$good_s" "$good_kb"
  row "--skip-bad, all ${#MIXED[@]} (${#GOOD[@]} whole)" "$mixed_s" "$mixed_kb"
  local same=no
  cmp -s "$WORK/out/good.swf" "$WORK/out/mixed.swf" && same=yes
  awk -v m="$mixed_s" -v g="$good_s" -v same="$same" 'BEGIN {
    printf "  --skip-bad = %.2f x the whole photos alone   target < 1.5: %s; the same movie: %s\n",
      m / g, (m / g < 1.5 ? "PASS" : "FAIL"), same }'
  rm -f "$WORK/out/good.swf" "$WORK/out/mixed.swf"
}
skip_bad "300 photos, 60 truncated, -r 2"
skip_bad "the same, compressed (-z)" -z

# ---- bytes after the image -----------------------------------------------------------------
# A photo followed by 1 GiB of zeros (a sparse file): only the image is read.
TAIL="$WORK/tail.jpg"
cp "$ONE" "$TAIL"
truncate -s +1G "$TAIL"
echo
printf '%s%*s %9s %9s
' "one photo of $(($(stat -c %s "$ONE") / 1024)) KB followed by 1 GiB of zeros" 7 "" "seconds" "peak MB"
REPS=1 timed_row "jpeg2swf PHOTO -o OUT (the photo alone)" "$CONV" "$ONE" -o "$WORK/out/one.swf"
alone_kb=$RSS_KB
tail_row() { # label args...
  local label=$1
  shift
  REPS=1 timed_row "$label" "$CONV" "$@"
  awk -v k="$RSS_KB" -v a="$alone_kb" 'BEGIN {
    printf "    peak under the photo alone + 16 MB = %.1f MB: %s\n", (a + 16384) / 1024,
      (k < a + 16384 ? "PASS" : "FAIL") }'
}
tail_row "jpeg2swf PHOTO+ZEROS -o OUT" "$TAIL" -o "$WORK/out/tail.swf"
tail_row "jpeg2swf --check PHOTO+ZEROS" --check "$TAIL"
tail_row "jpeg2swf -r 2 (PHOTO+ZEROS) x 10 -o OUT" -r 2 "$TAIL" "$TAIL" "$TAIL" "$TAIL" "$TAIL" \
  "$TAIL" "$TAIL" "$TAIL" "$TAIL" "$TAIL" -o "$WORK/out/tail.swf"
rm -f "$TAIL" "$WORK/out/tail.swf"
echo
echo "load average at end: $(load)"
