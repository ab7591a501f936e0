#!/bin/sh
# Lists every include that crosses folders under src/ and fails on one that reaches a folder
# above its own. The order is the layering in src/CMakeLists.txt; folders of the same rank
# (the three applications) must not include each other either.
set -eu
cd "$(dirname "$0")/.."

rank() {
  case "$1" in
    core) echo 0 ;; platform) echo 1 ;; archive) echo 2 ;; render) echo 3 ;; anim) echo 4 ;;
    sound) echo 5 ;; gui) echo 6 ;; scene) echo 7 ;; nodes) echo 8 ;; app) echo 9 ;;
    editor|animgraph_editor|saver) echo 10 ;; programs) echo 11 ;;
    *) echo "" ;;
  esac
}

verbose=0
[ "${1:-}" = "-v" ] && verbose=1
bad=0
crossing=0
unknown=$(for d in src/*/; do d=${d#src/}; d=${d%/}; [ -n "$(rank "$d")" ] || echo "$d"; done)
if [ -n "$unknown" ]; then
  echo "check-layers: folders with no place in the layering: $unknown" >&2
  exit 1
fi

# file:line:#include "folder/..."
grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+/' src --include='*.h' --include='*.cpp' |
  sed -E 's|^src/([a-z_]+)/([^:]*):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"([a-z_]+)/[^"]*".*$|\1 \4 src/\1/\2:\3|' \
  > "${TMPDIR:-/tmp}/voxra-layers.$$"
while read -r from to where; do
  [ "$from" = "$to" ] && continue
  crossing=$((crossing + 1))
  rf=$(rank "$from"); rt=$(rank "$to")
  if [ -z "$rt" ]; then
    echo "$where: includes unknown folder $to/" >&2
    bad=$((bad + 1))
  elif [ "$rt" -ge "$rf" ]; then
    echo "$where: $from/ includes $to/, which is not below it" >&2
    bad=$((bad + 1))
  elif [ "$verbose" = 1 ]; then
    echo "$where: $from/ -> $to/"
  fi
done < "${TMPDIR:-/tmp}/voxra-layers.$$"
rm -f "${TMPDIR:-/tmp}/voxra-layers.$$"

if [ "$bad" -gt 0 ]; then
  echo "check-layers: $bad upward include(s) of $crossing crossing folders" >&2
  exit 1
fi
echo "check-layers: $crossing includes cross folders, none upward"
