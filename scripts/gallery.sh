#!/bin/sh
# Renders one small scene per node type that draws something (static and animated models,
# the four particle emitters, track and camera-track paths, lights, sky, sun, fade,
# billboards) and the GUI toolkit's window with a button, a slider and an edit box, headless,
# into one folder of PNG pictures for a person to look at (default: gallery/ at the top of the
# tree). The models come from assimp-testmodels, imported at run time; without that package
# their pictures are skipped with a message. Uses the ASan build of scripts/test.sh, building
# the test programs (and voxra-import) first if needed.
set -eu
cd "$(dirname "$0")/.."
out=${1:-gallery}
mkdir -p "$out"
out=$(cd "$out" && pwd)
if [ ! -d build-asan ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOXRA_SANITIZE=ON
fi
cmake --build build-asan --target voxra_tests_nodedraw voxra_tests_gui voxra-import -j "${JOBS:-2}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export LSAN_OPTIONS="suppressions=$(pwd)/tests/support/lsan.supp:print_suppressions=0"
export VOXRA_GALLERY_DIR="$out"
build-asan/bin/voxra_tests_nodedraw --gtest_filter='GalleryTest.*' --gtest_brief=1
build-asan/bin/voxra_tests_gui --gtest_filter='GuiPixelTest.WindowWithButtonSliderAndEditBoxMatchesTheGolden' --gtest_brief=1
count=$(ls "$out"/*.png | wc -l)
echo "gallery.sh: $count pictures in $out"
