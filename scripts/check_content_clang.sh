#!/usr/bin/env bash
# Builds only the content tools with clang (build-clang-tools/, same flags as
# the gcc build) and checks that they remake every file they own under data/
# byte for byte, as tests/test_content.cpp does for the gcc build: the files
# must not depend on the compiler.
# Usage: scripts/check_content_clang.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install_deps.sh
CC=clang-14 CXX=clang++-14 cmake -S . -B build-clang-tools -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_BENCH=OFF -DQEL_BUILD_DEMO=OFF -DQEL_INSTALL=OFF
# Each tool and the directory below data/ it writes (the list of
# tests/test_content.cpp).
tools=(
  "make_bodies meshes"
  "make_level meshes"
  "make_textures ."
  "make_logos textures/logos"
  "make_sound sounds"
  "make_gui_skin textures/gui"
  "make_shaders shaders"
)
targets=()
for entry in "${tools[@]}"; do
  targets+=("${entry%% *}")
done
cmake --build build-clang-tools --target "${targets[@]}"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for entry in "${tools[@]}"; do
  read -r tool dir <<<"$entry"
  # Run away from the repository, so a tool that wrote into data/ itself
  # would be caught by the comparison.
  (cd "$out" && "$root/build-clang-tools/tools/$tool" "$out/data/$dir" >/dev/null)
done

# The files the tools own: everything below meshes/, textures/ and sounds/,
# the files directly in materials/ (the engine's own materials, in a
# directory below it, are written by hand) and the lit surfaces' light-pass
# shaders (the other shaders are written by hand).
owned() {
  (cd "$1" && {
    find meshes textures sounds -type f 2>/dev/null || true
    find materials -maxdepth 1 -type f 2>/dev/null || true
    for shader in lit_direct lit_omni lit_spot; do
      if [ -f "shaders/$shader.glsl" ]; then echo "shaders/$shader.glsl"; fi
    done
  } | LC_ALL=C sort)
}
status=0
if ! diff <(owned "$root/data") <(owned "$out/data") >"$out/list.diff"; then
  echo "clang-built tools make a different set of files than data/ holds (< data/, > made):"
  cat "$out/list.diff"
  status=1
fi
while read -r file; do
  if [ -f "$out/data/$file" ] && ! cmp -s "$root/data/$file" "$out/data/$file"; then
    echo "data/$file differs from what its clang-built tool makes"
    status=1
  fi
done < <(owned "$root/data")
[ "$status" -eq 0 ] && echo "clang-built content tools remake data/ byte for byte"
exit "$status"
