#!/usr/bin/env bash
# Installs the engine from the build tree into a temporary prefix, then
# builds and runs the tiny application against it three ways: the CMake
# package, pkg-config, and the source tree through add_subdirectory.
# Usage: check_package.sh SOURCE_DIR BUILD_DIR (needs an X display).
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d /tmp/qel_package_XXXXXX)
trap 'rm -rf "$work"' EXIT
app="$source_dir/tests/package/app"

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null

# A working directory for a run: the engine's data, a lit material of the
# application's own, and a small window.
prepare_run() {
    local data=$1 run=$2
    mkdir -p "$run"
    cp -r "$data" "$run/data"
    mkdir -p "$run/data/textures" "$run/data/materials"
    convert -size 4x4 xc:white "PNG24:$run/data/textures/white.png"
    convert -size 4x4 xc:gray50 "PNG24:$run/data/textures/flat.png"
    cat > "$run/data/materials/app.qmtr" <<'MATERIAL'
pass Ambient
{
shader = lit_ambient.glsl
sampler2D diffuseMap = white.png
mat4 world = scene::world
vec3 ambientColor = scene::light_color
}
pass LightOmni
{
shader = lit_omni.glsl
sampler2D diffuseMap = white.png
sampler2D normalMap = normal_map() flat.png
samplerCube shadowMap = scene::shadow_map
mat4 world = scene::world
vec3 lightPosition = scene::light_position
vec3 lightColor = scene::light_color
float lightInvRadius = scene::light_iradius
vec3 viewPosition = scene::view_position
vec3 specularColor = 0.2 0.2 0.2
float specularPower = 16
}
MATERIAL
    printf 'window_width = 320\nwindow_height = 240\nwindow_bpp = 32\nwindow_zdepth = 24\nlight_shadowtype = 1\nlight_shadowsize = 256\n' \
        > "$run/qel_conf.txt"
}

run_app() {
    local binary=$1 run=$2
    (cd "$run" && ALSOFT_DRIVERS=null timeout 120 "$binary")
}

echo "== the installed CMake package"
cmake -S "$app" -B "$work/installed" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/installed" >/dev/null
prepare_run "$(cat "$work/installed/qel_data_dir.txt")" "$work/run_installed"
run_app "$work/installed/app" "$work/run_installed"

echo "== pkg-config"
export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
c++ -std=c++17 -o "$work/app_pkgconfig" "$app/main.cpp" $(pkg-config --cflags --libs qel)
prepare_run "$(pkg-config --variable=datadir qel)" "$work/run_pkgconfig"
run_app "$work/app_pkgconfig" "$work/run_pkgconfig"

echo "== add_subdirectory of the source tree"
cmake -S "$app" -B "$work/subdirectory" -G Ninja -DQEL_SOURCE="$source_dir" >/dev/null
cmake --build "$work/subdirectory" >/dev/null
prepare_run "$(cat "$work/subdirectory/qel_data_dir.txt")" "$work/run_subdirectory"
run_app "$work/subdirectory/app" "$work/run_subdirectory"
echo "all three builds drew a lit frame"
