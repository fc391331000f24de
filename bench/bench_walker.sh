#!/usr/bin/env bash
# Folder walking and adding against find over the same generated tree.
set -euo pipefail
BUILD=${1:-build}
"$BUILD/bench/bench_walker"
