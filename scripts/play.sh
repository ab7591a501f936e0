#!/bin/sh
# Installs what is missing, builds the optimised programs and plays the sample scene in the
# saver's test window (the space bar ends it). Without a display it plays the scene headless
# instead and says where the snapshots are.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOXRA_TESTS=OFF
cmake --build build
# build/hack/voxra-saver carries data/ and the sample scene packed inside it, as installed.
saver=$(pwd)/build/hack/voxra-saver
mkdir -p run
cd run
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset), so the saver plays the sample scene headless"
  rm -f sample-*.png
  # One run per snapshot; the scene moves with the clock, so later frames show later moments.
  for frames in 20 60 120; do
    "$saver" /s --headless --frames "$frames" --snapshot "sample-${frames}.png" "$@"
  done
  echo "play.sh: snapshots written to $(pwd)/sample-20.png, sample-60.png and sample-120.png"
  exit 0
fi
exec "$saver" /t "$@"
