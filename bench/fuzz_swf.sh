#!/usr/bin/env bash
# The movie player's reader and playhead under libFuzzer (fuzz/fuzz_swf_movie.cpp) for
# FUZZ_SECONDS (default 120; 600 for the ten-minute check), on one core, niced. Prints the runs,
# their rate, the coverage, the peak memory and whether it ran clean. Needs clang.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-120}
if ! command -v clang++ >/dev/null; then
  echo "fuzz_swf_movie: skipped (no clang++)"
  exit 0
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
FUZZ_TARGET=fuzz_swf_movie fuzz/run.sh "$seconds" >"$log" 2>&1
rc=$?
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
last=$(grep -E '^#[0-9]+' "$log" | tail -1)
echo "seconds:      $seconds"
echo "runs:         $(sed -nE 's/^#([0-9]+).*/\1/p' <<<"$last")"
echo "runs/s:       $(sed -nE 's/.*exec\/s: ([0-9]+).*/\1/p' <<<"$last")"
echo "coverage:     $(sed -nE 's/.*cov: ([0-9]+) ft: ([0-9]+).*/\1 edges, \2 features/p' <<<"$last")"
echo "corpus:       $(sed -nE 's/.*corp: ([^ ]+).*/\1/p' <<<"$last")"
echo "peak rss:     $(sed -nE 's/.*rss: ([0-9]+Mb).*/\1/p' <<<"$last")"
if [ $rc -eq 0 ] && ! grep -qE 'ERROR|SUMMARY|deadly signal|timeout' "$log"; then
  echo "result:       clean"
else
  echo "result:       FAULT (exit $rc)"
  grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -5
fi
