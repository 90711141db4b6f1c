#!/usr/bin/env bash
# Makes the README's picture of each example, docs/images/example_NAME.png:
# builds the examples, runs each under a virtual display for a fixed number
# of frames at 640 x 480 with the 3 x 3 shadow filter, takes the frame it
# saves at the end and shrinks it to 400 x 300 with a 256-colour palette.
# Usage: scripts/make_example_pictures.sh [NAME...] (default: all of them)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install_deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(hello materials lights physics gui effects import)
nice -n 10 cmake --build build --target "${names[@]}"
mkdir -p docs/images
export ALSOFT_DRIVERS=null

# Frames before the picture: long enough for the bodies to fall, settle or
# float, and for the smoke to rise.
frames() {
  case $1 in
    physics) echo 150 ;;
    effects) echo 120 ;;
    *) echo 60 ;;
  esac
}

for name in "${names[@]}"; do
  run=$(mktemp -d /tmp/qel_picture_XXXXXX)
  ln -s "$root/build/examples/$name/data" "$run/data"
  sed -e 's/^window_width .*/window_width = 640/' -e 's/^window_height .*/window_height = 480/' \
    -e 's/^light_shadowtype .*/light_shadowtype = 3/' examples/qel_conf.txt >"$run/qel_conf.txt"
  (cd "$run" && xvfb-run -a -s "-noreset -screen 0 1280x1024x24" "$root/build/examples/$name/$name" "$(frames "$name")") ||
    { echo "make_example_pictures: $name failed; see $run/qel_log.txt" >&2; exit 1; }
  shot=$(sed -n 's/^Screenshot saved: //p' "$run/qel_log.txt" | tail -n 1)
  [ -n "$shot" ] || { echo "make_example_pictures: $name saved no picture" >&2; exit 1; }
  convert "$run/$shot" -resize 400x300 -strip -dither FloydSteinberg -colors 256 "PNG8:docs/images/example_$name.png"
  echo "docs/images/example_$name.png ($(du -k "docs/images/example_$name.png" | cut -f1) KiB)"
  rm -rf "$run"
done
