#!/bin/sh
# run-fuzzer.sh FUZZER CORPUS_DIR SECONDS [SEED_DIR...]: fuzz for a fixed time from the seeds.
# VOXRA_FUZZ_OPTIONS adds libFuzzer options of the target (-max_len=N).
set -eu
fuzzer=$1; corpus=$2; seconds=$3; shift 3
mkdir -p "$corpus"
for seeds in "$@"; do
  [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
done
# shellcheck disable=SC2086 # the options are words
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 ${VOXRA_FUZZ_OPTIONS:-} "$corpus"
