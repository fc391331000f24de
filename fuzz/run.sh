#!/usr/bin/env bash
# Builds the fuzz target with clang and runs it for SECONDS (default 600) on one core (nice).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TO_RUN=${1:-600}
CC=clang CXX=clang++ cmake -S fuzz -B build-fuzz -G Ninja >/dev/null
cmake --build build-fuzz
mkdir -p build-fuzz/corpus
exec nice build-fuzz/fuzz_jpeg_inspect -max_total_time="$SECONDS_TO_RUN" -rss_limit_mb=2048 \
  -max_len=65536 build-fuzz/corpus fuzz/corpus
