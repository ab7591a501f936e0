#!/bin/sh
# Installs what is missing, builds the optimised programs and plays the sample scene.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOXRA_TESTS=OFF
cmake --build build
# The programs read their Data folder from the working directory.
mkdir -p run
[ -e run/Data ] || ln -s ../data run/Data
cd run
exec ../build/bin/voxra-editor "$@"
