#!/usr/bin/env bash
# Plays movies the converter wrote in Ruffle (/work/shared/player, set up by its `setup`) and
# compares every rendered frame with the picture stored in the movie (taken out by ffmpeg), at
# the place where the image sits on the stage. Not part of `make test`: it needs Chromium and
# Ruffle's npm package. Usage: [ONLY=name] tests/manual/jpeg2swf_ruffle.sh BUILD_DIR [PLAYER_DIR]
set -euo pipefail
BUILD=${1:-build}
PLAYER=${2:-/work/shared/player}
# Ruffle and ffmpeg upsample 4:2:0 chroma differently: 29 to 39 dB there (tiny odd sizes lowest),
# about 60 dB for 4:4:4 and grey; a wrong or shifted picture scores under 15.
MIN_DB=${MIN_DB:-25}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# The end-to-end test writes a movie of every kind; keep them.
VM_KEEP_MOVIES=1 "$BUILD/tests/jpeg2swf_tst_movie" \
  manyToOneShowsEveryImageInOrder mixedSizesAreCentredOnTheLargestStage \
  everyJpegKindBecomesAPlayerSafeImage exifOrientationIsApplied optionsShapeTheMovie \
  >"$WORK/test.log" 2>&1 || { cat "$WORK/test.log"; exit 1; }
DIR=$(sed -n 's/.*movies kept in \(.*\)$/\1/p' "$WORK/test.log" | head -1)
[ -d "$DIR" ] || { echo "no movie folder"; exit 1; }
trap 'rm -rf "$WORK" "$DIR"' EXIT

pass=0 fail=0
check() { # movie
  local swf=$1 name out
  name=$(basename "$swf" .swf)
  out=$WORK/$name
  mkdir -p "$out/img"
  if ! "$PLAYER/render" "$swf" "$out" >"$out/render.log" 2>&1; then
    echo "FAIL $name: render: $(grep -m1 -i error "$out/render.log" || tail -1 "$out/render.log")"
    fail=$((fail + 1))
    return
  fi
  ffmpeg -v error -i "$swf" -map 0:v:0 -c:v copy -fps_mode passthrough -f image2 "$out/img/%03d.jpg"
  local stage sw sh frames n=0 i f iw ih x y d db worst=999 all=""
  stage=$("$PLAYER/swfinfo" "$swf" | sed -n 's/^header.stage: //p')
  sw=${stage%x*} sh=${stage#*x}
  frames=("$out"/frame*.png)
  local imgs=("$out"/img/*.jpg)
  local per=$((${#frames[@]} / ${#imgs[@]}))
  for ((i = 0; i < ${#imgs[@]}; i++)); do
    f=${frames[$((i * per))]}
    IFS=x read -r iw ih < <(ffprobe -v error -show_entries stream=width,height -of csv=p=0:s=x "${imgs[$i]}")
    ffmpeg -v error -y -i "${imgs[$i]}" "$out/src$i.png"
    # Centred; an odd margin may be split either way.
    db=0
    for x in $(((sw - iw) / 2)) $(((sw - iw + 1) / 2)); do
      for y in $(((sh - ih) / 2)) $(((sh - ih + 1) / 2)); do
        ffmpeg -v error -y -i "$f" -vf "crop=$iw:$ih:$x:$y" "$out/crop$i.png"
        d=$("$PLAYER/compare" "$out/src$i.png" "$out/crop$i.png" 0 | sed -n 's/^psnr_db: //p')
        if awk -v a="${d:-0}" -v b="$db" 'BEGIN { exit !(a > b) }'; then db=${d:-0}; fi
      done
    done
    db=${db:-0}
    all="$all ${db%.*}"
    if awk -v d="$db" -v m="$worst" 'BEGIN { exit !(d < m) }'; then worst=$db; fi
    n=$((n + 1))
  done
  if awk -v d="$worst" -v m="$MIN_DB" 'BEGIN { exit !(d >= m) }'; then
    echo "ok   $name: ${#frames[@]} frames, $n images, stage ${stage}, worst PSNR $worst dB (each:$all)"
    pass=$((pass + 1))
  else
    echo "FAIL $name: ${#frames[@]} frames, $n images, stage ${stage}, worst PSNR $worst dB (each:$all)"
    fail=$((fail + 1))
  fi
}
for swf in "$DIR"/${ONLY:-*}.swf; do check "$swf"; done
echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
