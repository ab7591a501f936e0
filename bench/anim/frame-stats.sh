#!/bin/sh
# frame-stats.sh BUILD_DIR [FRAMES]: the editor's headless frame times (whole frames, presents
# included, via --stats) at 1024x768 for a scene of 50 animated Testwuson instances, and, as the
# peer measured in the same run, the same 50 instances without their graphs. Needs Debian's
# assimp-testmodels. Use a Release build.
set -eu
build=$(cd "$1" && pwd); frames=${2:-600}
src=$(cd "$(dirname "$0")/../.." && pwd)
model=/usr/share/assimp/models/X/Testwuson.X
[ -f "$model" ] || { echo "frame-stats: $model is missing (assimp-testmodels)"; exit 1; }
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p Data && cp -r "$src/data/." Data/
"$build/bin/voxra-import" "$model" --name Wuson >/dev/null

scene() { # scene FILE GRAPH
  {
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<Scene>\n<SceneObjects>\n'
    i=0
    while [ $i -lt 50 ]; do
      x=$(( (i % 10) * 2 - 9 )); y=$(( (i / 10) * 2 - 5 ))
      printf '<Node><Name val="W%d"/><Type val="Model"/><Properties><x val="%d"/><y val="%d"/><z val="16"/>' $i $x $y
      printf '<sx val="1"/><sy val="1"/><sz val="1"/><FileName val="Wuson.emd"/><AnimGraphName val="%s"/></Properties></Node>\n' "$2"
      i=$((i + 1))
    done
    printf '</SceneObjects>\n<SceneControllers/>\n</Scene>\n'
  } > "$1"
}
scene animated.xml Wuson.eap
scene static.xml ""

run() {
  "$build/bin/voxra-editor" --headless --size 1024x768 --frames "$frames" --stats --scene "$1" 2>/dev/null |
    sed -n 's/.*median \([0-9.]*\) ms, 95th percentile \([0-9.]*\) ms.*/\1 \2/p'
}
set -- $(run animated.xml); am=$1; a95=$2
set -- $(run static.xml); sm=$1; s95=$2
echo "50 animated Testwuson at 1024x768, $frames frames: median $am ms, 95th percentile $a95 ms"
echo "50 static Testwuson (peer):                      median $sm ms, 95th percentile $s95 ms"
awk -v a="$am" -v s="$sm" -v a9="$a95" -v s9="$s95" \
  'BEGIN { printf "animated / static: median %.2f x, 95th percentile %.2f x\n", a / s, a9 / s9 }'
