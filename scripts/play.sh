#!/bin/sh
# Installs what is missing, builds the optimised programs and runs the scene editor. Without a
# display it plays the scene headless for a few seconds instead and says where the snapshots are.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOXRA_TESTS=OFF
cmake --build build
# The programs read their Data folder from the working directory.
mkdir -p run
[ -e run/Data ] || ln -s ../data run/Data
cd run
# The sample scene, once the data folder has one; the editor's empty scene until then.
[ -f Data/Scene.xml ] && set -- --scene Data/Scene.xml "$@"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset), so the editor runs headless for 3 seconds"
  rm -f snapshot-*.png
  # One run per snapshot, at 1, 2 and 3 seconds (the editor draws 60 frames a second).
  for second in 1 2 3; do
    ../build/bin/voxra-editor "$@" --headless --frames $((second * 60)) --snapshot "snapshot-${second}s.png"
  done
  echo "play.sh: snapshots written to $(pwd)/snapshot-1s.png, snapshot-2s.png and snapshot-3s.png"
  exit 0
fi
exec ../build/bin/voxra-editor "$@"
