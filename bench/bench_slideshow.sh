#!/usr/bin/env bash
# Slideshow benchmark: camera-size photos (4000x3000) fitted to a 1920x1080 movie (wall time and
# peak memory for 25, 50 and 100 photos, beside libvips' vipsthumbnail making 1920x1080
# thumbnails of the same photos when it is installed), and what a crossfade and music cost in
# bytes and time for a 60-photo show. Usage: bench/bench_slideshow.sh BUILD_DIR   (REPS=1)
set -euo pipefail
BUILD=${1:-build}
CONV=$BUILD/bin/jpeg2swf
REPS=${REPS:-1}
[ -x "$CONV" ] || { echo "bench_slideshow: $CONV is not built"; exit 1; }
command -v ffmpeg >/dev/null || { echo "bench_slideshow: ffmpeg missing (scripts/setup)"; exit 1; }
[ -x /usr/bin/time ] || { echo "bench_slideshow: /usr/bin/time missing (scripts/setup)"; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# measure CMD...: runs it REPS times; sets SECONDS_BEST (fastest run) and RSS_KB (largest peak).
measure() {
  SECONDS_BEST=""
  RSS_KB=0
  local i t0 t1 s m
  for ((i = 0; i < REPS; i++)); do
    t0=$EPOCHREALTIME
    /usr/bin/time -f %M -o "$WORK/rss" "$@" >/dev/null 2>"$WORK/err" || {
      echo "bench_slideshow: failed: ${*:1:4} ..."
      head -5 "$WORK/err"
      exit 1
    }
    t1=$EPOCHREALTIME
    s=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')
    m=$(tail -1 "$WORK/rss")
    if [ -z "$SECONDS_BEST" ] || awk -v a="$s" -v b="$SECONDS_BEST" 'BEGIN { exit !(a < b) }'; then
      SECONDS_BEST=$s
    fi
    if ((m > RSS_KB)); then RSS_KB=$m; fi
  done
}
row() { # label [size]
  awk -v l="$1" -v s="$SECONDS_BEST" -v k="$RSS_KB" -v b="${2:-}" 'BEGIN {
    printf "  %-50s %9.2f %9.1f", l, s, k / 1024; if (b != "") printf " %10.2f", b / 1048576; printf "\n" }'
}

echo "machine: $(nproc) cores; load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"

# ---- corpus: 10 distinct camera-size photos, listed again and again --------------------------
mkdir -p "$WORK/cam" "$WORK/out" "$WORK/thumbs"
ffmpeg -v error -y -f lavfi -i "testsrc2=s=4000x3000:r=25" -vf "noise=alls=14:allf=t+u" \
  -frames:v 10 -q:v 3 -start_number 1 "$WORK/cam/%02d.jpg"
CAM=("$WORK"/cam/*.jpg)
photos() { # N: N photos' paths
  local i
  for ((i = 0; i < $1; i++)); do echo "${CAM[i % ${#CAM[@]}]}"; done
}
echo "corpus: ${#CAM[@]} photos of 4000x3000, $(du -cm "${CAM[@]}" | tail -1 | cut -f1) MB, each listed many times"
cat "${CAM[@]}" >/dev/null

# ---- camera photos to a 1920x1080 movie --------------------------------------------------------
echo
printf '%-52s %9s %9s %10s\n' "4000x3000 photos to 1920x1080 (best of $REPS)" "seconds" "peak MB" "movie MB"
for n in 25 50 100; do
  mapfile -t LIST < <(photos "$n")
  measure "$CONV" -r 0.2 -W 1920 -H 1080 --fit contain "${LIST[@]}" -o "$WORK/out/fit.swf"
  row "jpeg2swf --fit contain, $n photos" "$(stat -c %s "$WORK/out/fit.swf")"
  [ "$n" = 100 ] && fit100=$SECONDS_BEST
  measure "$CONV" -r 0.2 -W 1920 -H 1080 --fit cover "${LIST[@]}" -o "$WORK/out/fit.swf"
  row "jpeg2swf --fit cover, $n photos" "$(stat -c %s "$WORK/out/fit.swf")"
done
mapfile -t LIST < <(photos 100)
if command -v vipsthumbnail >/dev/null; then
  measure vipsthumbnail --size 1920x1080 -o "$WORK/thumbs/%s.jpg[Q=95]" "${LIST[@]}"
  row "vipsthumbnail --size 1920x1080, the same 100 photos"
  awk -v a="$fit100" -v b="$SECONDS_BEST" 'BEGIN { printf "  jpeg2swf = %.2f x vipsthumbnail\n", a / b }'
else
  echo "  vipsthumbnail: not installed (apt install libvips-tools), no comparison"
fi
measure "$CONV" -r 0.2 "${LIST[@]:0:3}" -o "$WORK/out/full.swf"
row "for scale: 3 photos at full size, no -W/-H" "$(stat -c %s "$WORK/out/full.swf")"

# ---- a crossfade's cost ----------------------------------------------------------------------
echo
printf '%-52s %9s %9s %10s\n' "60 photos, 5 s each, 1920x1080 (best of $REPS)" "seconds" "peak MB" "movie MB"
mapfile -t LIST < <(photos 60)
measure "$CONV" -r 0.2 -W 1920 -H 1080 --fit contain "${LIST[@]}" -o "$WORK/out/cut.swf"
cut_bytes=$(stat -c %s "$WORK/out/cut.swf")
row "a cut" "$cut_bytes"
cut_s=$SECONDS_BEST
measure "$CONV" -r 0.2 -W 1920 -H 1080 --fit contain --crossfade 1 "${LIST[@]}" -o "$WORK/out/fade.swf"
fade_bytes=$(stat -c %s "$WORK/out/fade.swf")
row "--crossfade 1" "$fade_bytes"
awk -v a="$fade_bytes" -v b="$cut_bytes" -v s="$SECONDS_BEST" -v t="$cut_s" 'BEGIN {
  printf "  the crossfade adds %d bytes (%.1f per photo, %.4f %%) and %+.2f s\n",
    a - b, (a - b) / 60, 100 * (a - b) / b, s - t }'

# ---- music's cost ----------------------------------------------------------------------------
# A 300 s track (the show's length): MP3 at 44100 Hz passes through, WAV is converted with LAME.
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=300" -ac 2 \
  -c:a libmp3lame -b:a 128k "$WORK/music.mp3"
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=300" -ac 2 \
  "$WORK/music.wav"
measure "$CONV" -r 0.2 -W 1920 -H 1080 --fit contain --audio "$WORK/music.mp3" "${LIST[@]}" \
  -o "$WORK/out/mp3.swf"
mp3_bytes=$(stat -c %s "$WORK/out/mp3.swf")
row "--audio, 300 s MP3 128 kbit/s, passed through" "$mp3_bytes"
mp3_s=$SECONDS_BEST
measure "$CONV" -r 0.2 -W 1920 -H 1080 --fit contain --audio "$WORK/music.wav" "${LIST[@]}" \
  -o "$WORK/out/wav.swf"
wav_bytes=$(stat -c %s "$WORK/out/wav.swf")
row "--audio, 300 s WAV 48000 Hz, converted" "$wav_bytes"
awk -v a="$mp3_bytes" -v w="$wav_bytes" -v b="$cut_bytes" -v s="$mp3_s" -v x="$SECONDS_BEST" \
  -v t="$cut_s" 'BEGIN {
  printf "  music adds %.0f bytes a second passed through (%+.2f s), %.0f converted (%+.2f s)\n",
    (a - b) / 300, s - t, (w - b) / 300, x - t }'
echo
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
