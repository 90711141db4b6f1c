#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and run the engine.
# Does nothing when they are all present already.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  # engine libraries
  libsdl2-dev libx11-dev libgl-dev libgl1-mesa-dev libgl1-mesa-dri
  libdevil-dev libpng-dev libjpeg62-turbo-dev libgif-dev libstb-dev libopenal-dev libopenal1 libvorbis-dev libbullet-dev
  # tests and benchmarks (Irrlicht: the peer engine bench_peer draws beside ours)
  libgtest-dev libbenchmark-dev libirrlicht-dev
  # fuzz targets: clang with libFuzzer and the sanitizer runtimes, and the
  # symbolizer that puts file and line into their reports
  clang-14 libclang-rt-14-dev llvm-14
  # headless display, input driving, screenshots, frame counting and the
  # cursor image for the end-to-end tests
  xvfb xauth xdotool imagemagick x11-utils libxdamage-dev libxfixes-dev
  # content tools: glyph sheet and sound making
  libfreetype-dev fonts-dejavu-core vorbis-tools libnoise-dev
  # model importer
  libassimp-dev
  # the API reference (cmake --build build --target docs)
  doxygen
  # Linux packages (scripts/package_linux.sh): the .deb's run-time
  # dependencies are found by dpkg-shlibdeps
  dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
