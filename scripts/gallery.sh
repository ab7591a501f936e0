#!/bin/sh
# Renders one small scene per node type of the lights, sky, sun, fade and billboards, headless,
# into one folder of PNG pictures for a person to look at (default: gallery/ at the top of the
# tree). Uses the ASan build of scripts/test.sh, building the test program first if needed.
set -eu
cd "$(dirname "$0")/.."
out=${1:-gallery}
mkdir -p "$out"
out=$(cd "$out" && pwd)
if [ ! -d build-asan ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOXRA_SANITIZE=ON
fi
cmake --build build-asan --target voxra_tests_nodedraw -j "${JOBS:-2}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export LSAN_OPTIONS="suppressions=$(pwd)/tests/support/lsan.supp:print_suppressions=0"
VOXRA_GALLERY_DIR="$out" build-asan/bin/voxra_tests_nodedraw --gtest_filter='GalleryTest.*' --gtest_brief=1
count=$(ls "$out"/*.png | wc -l)
echo "gallery.sh: $count pictures in $out"
