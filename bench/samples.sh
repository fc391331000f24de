#!/usr/bin/env bash
# Sample record: build and load times for many samples.
set -euo pipefail
"${1:-build}/bench/bench_samples"
