#!/bin/sh
# run-fuzzer.sh FUZZER CORPUS_DIR SECONDS [SEED_DIR...]: fuzz for a fixed time from the seeds.
set -eu
fuzzer=$1; corpus=$2; seconds=$3; shift 3
mkdir -p "$corpus"
for seeds in "$@"; do
  [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
done
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 "$corpus"
