#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs one for SECONDS (default 600) on one core (nice):
# FUZZ_TARGET=fuzz_jpeg_inspect (the default, the converter), fuzz_mp3_frames (the converter's
# reading of a sound track's MP3 frames) or fuzz_swf_movie (the player's reader), each on its
# own corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TO_RUN=${1:-600}
TARGET=${FUZZ_TARGET:-fuzz_jpeg_inspect}
CC=clang CXX=clang++ cmake -S fuzz -B build-fuzz -G Ninja >/dev/null
cmake --build build-fuzz --target "$TARGET"
case $TARGET in
  fuzz_swf_movie) corpus=corpus-swf ;;
  fuzz_mp3_frames) corpus=corpus-sound ;;
  *) corpus=corpus ;;
esac
mkdir -p "build-fuzz/$corpus"
exec nice "build-fuzz/$TARGET" -max_total_time="$SECONDS_TO_RUN" -rss_limit_mb=2048 \
  -max_len=65536 "build-fuzz/$corpus" "fuzz/$corpus"
