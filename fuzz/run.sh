#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs one for SECONDS (default 600) on one core (nice):
# fuzz_jpeg_inspect, or with TARGET=fuzz_mp3_frames the sound track's MP3 reading.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TO_RUN=${1:-600}
CC=clang CXX=clang++ cmake -S fuzz -B build-fuzz -G Ninja >/dev/null
cmake --build build-fuzz
TARGET=${TARGET:-fuzz_jpeg_inspect}
corpus=corpus
[ "$TARGET" = fuzz_mp3_frames ] && corpus=corpus-sound
mkdir -p "build-fuzz/$corpus"
exec nice "build-fuzz/$TARGET" -max_total_time="$SECONDS_TO_RUN" -rss_limit_mb=2048 \
  -max_len=65536 "build-fuzz/$corpus" "fuzz/$corpus"
