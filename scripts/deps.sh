#!/bin/sh
# Installs the Debian 12 packages Voxra needs to build, test and run, when they are missing.
set -eu
packages="build-essential cmake ninja-build pkg-config git
  libsdl2-dev libepoxy-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libtinyxml-dev libstb-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb xauth libx11-dev unar libunarr-dev gzip locales assimp-testmodels
  libassimp-dev libopenal-dev libsndfile1-dev libgtk-3-dev libxtst-dev"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
