#!/bin/sh
# Installs what is missing, checks the layering of includes, builds everything with AddressSanitizer and UBSan, runs every test,
# then builds the libFuzzer targets with clang and gives each a short run.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
# No folder may include one above it.
scripts/check-layers.sh

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOXRA_SANITIZE=ON
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600
# The node gallery's pictures, so its scenes never rot.
JOBS="$jobs" scripts/gallery.sh build-asan/gallery

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOXRA_FUZZ=ON
cmake --build build-fuzz -j "$jobs" --target fuzzers
ctest --test-dir build-fuzz --output-on-failure --timeout 600
