#!/usr/bin/env bash
# Builds the engine, the demo, the examples and the test suite for 64-bit
# Windows with Debian's MinGW-w64, runs the suite under Wine and writes
# dist/qel-<version>-windows-x86_64.zip.
#
# Usage: scripts/build_windows.sh [STAGE], run as root on Debian (it
# installs what is missing). STAGE is one of
#   deps   the dependencies only
#   build  and the engine, the demo and the suite
#   test   and the suite under Wine
#   zip    build, the zip, and its demo driven once under Wine
#   all    (default) build, suite, zip and demo
#   bench  bench_demo built for Windows and for Linux, run in turn three
#          times each on one virtual display; prints both median frames and
#          their ratio (Wine over native)
#
# The dependencies are built from Debian's own source packages into
# $QEL_MINGW_CACHE/<key> (default /var/cache/qel-mingw), the key made from
# the source versions, the compiler's version and this script's recipe, so a
# second run reuses them. The Windows build tree is build-windows/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
stage=${1:-all}
case $stage in deps | build | test | zip | all | bench) ;; *)
  echo "usage: $0 [deps|build|test|zip|all|bench]" >&2
  exit 2
  ;;
esac

triple=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64-x86_64.cmake
cache=${QEL_MINGW_CACHE:-/var/cache/qel-mingw}
jobs=$(nproc)
# Long builds give way to whatever else runs on the machine.
niced="nice -n 10"

log() { echo "== $*" >&2; }
# ccache, where the machine has it, for the dependencies and the engine.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# ---------------------------------------------------------------------------
# Packages: cross compiler, Wine, and what apt-get source needs.
install_packages() {
  local packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine wine64 dpkg-dev
    cmake ninja-build pkg-config zip unzip xvfb xauth xdotool libstb-dev)
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    log "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# ---------------------------------------------------------------------------
# Source entries: the Debian archive apt already uses for this release, as
# deb-src, plus the next release's sources (only OpenAL Soft is taken from
# there: this release's tarball is missing from the archive). Sources are
# always asked for by release, so the extra entry never changes a binary.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
next_release=trixie
src_list=/etc/apt/sources.list.d/qel-mingw-src.sources

archive_entry() {
  # Prints "URI|Signed-By" of the first deb entry whose suites include the
  # release itself, from deb822 files or one-line lists.
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    [ "$f" = "$src_list" ] && continue
    awk -v rel="$codename" '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " rel " ") && uri != "") { print uri "|" key; found = 1; exit }
        types = ""; suites = ""; uri = ""; key = ""
      }
      /^[ \t]*$/ { flush(); next }
      /^Types:/ { sub(/^Types:[ \t]*/, ""); types = $0 }
      /^URIs:/ { uri = $2 }
      /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
      /^Signed-By:/ { key = $2 }
      END { if (!found) flush() }' "$f" | head -n 1
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk -v rel="$codename" '$1 == "deb" && $3 == rel && $2 !~ /^\[/ { print $2 "|"; exit }' "$f"
  done
}

add_source_entries() {
  if [ -f "$src_list" ]; then
    return
  fi
  local entry uri key
  entry=$(archive_entry | head -n 1)
  if [ -z "$entry" ]; then
    echo "build_windows.sh error: no deb entry for '$codename' in apt's sources" >&2
    exit 1
  fi
  uri=${entry%%|*}
  key=${entry#*|}
  [ -n "$key" ] || key=/usr/share/keyrings/debian-archive-keyring.gpg
  log "Adding source entries for $uri ($codename, $next_release)"
  cat >"$src_list" <<EOF
Types: deb-src
URIs: $uri
Suites: $codename $next_release
Components: main
Signed-By: $key
EOF
  apt-get update -qq
}

# ---------------------------------------------------------------------------
# Dependencies: source package / release, one per line.
sources=(
  libsdl2/$codename
  bullet/$codename
  openal-soft/$next_release
  libogg/$codename
  libvorbis/$codename
  libpng1.6/$codename
  libjpeg-turbo/$codename
  giflib/$codename
  googletest/$codename
  benchmark/$codename
)
# Bump when a build recipe below changes, so the prefix is built anew.
recipe=1

dsc_name() { # source/release -> name of its .dsc file
  apt-get source --print-uris -qq "$1" 2>/dev/null | awk '$2 ~ /\.dsc$/ { print $2; exit }'
}

fetch_source() { # source/release -> prints the unpacked directory
  local dsc dir
  dsc=$(dsc_name "$1")
  if [ -z "$dsc" ]; then
    echo "build_windows.sh error: apt-get source finds no '$1' (deb-src entries missing?)" >&2
    exit 1
  fi
  dir=$cache/src/${dsc%.dsc}
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir"
    mkdir -p "$dir/dl"
    if ! (cd "$dir/dl" && apt-get source -qq "$1" >/dev/null 2>"$dir/fetch.log"); then
      # Some source packages lack their .dsc or Debian part in the archive
      # while their upstream tarball is there: apt's own downloader fetches
      # it, checked against the index's hash, and it is built unpatched.
      local uri file hash
      read -r uri file _ hash < <(apt-get source --print-uris -qq "$1" 2>/dev/null |
        awk '$2 ~ /\.orig\.tar\./ { gsub("\047", "", $1); print $1, $2, $3, $4; exit }')
      rm -rf "$dir/dl" && mkdir -p "$dir/dl"
      if [ -z "${uri:-}" ] || ! /usr/lib/apt/apt-helper download-file "$uri" "$dir/dl/$file" "$hash" \
        >>"$dir/fetch.log" 2>&1; then
        cat "$dir/fetch.log" >&2
        exit 1
      fi
      log "$1: only its upstream tarball could be fetched; built without Debian's patches"
      tar -xf "$dir/dl/$file" -C "$dir/dl"
      rm -f "$dir/dl/$file"
    fi
    local unpacked
    unpacked=$(find "$dir/dl" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    mv "$unpacked" "$dir/tree"
    rm -rf "$dir/dl"
    touch "$dir/.unpacked"
  fi
  echo "$dir/tree"
}

cmake_dep() { # name source-dir [cmake args...]
  local name=$1 srcdir=$2
  shift 2
  local bdir=$builds/$name
  rm -rf "$bdir"
  $niced cmake -S "$srcdir" -B "$bdir" -G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${launcher[@]}" \
    -DQEL_MINGW_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -DZLIB_LIBRARY="$zlib" \
    -DZLIB_INCLUDE_DIR=/usr/$triple/include "$@" >"$bdir.log" 2>&1 || {
    tail -n 40 "$bdir.log" >&2
    return 1
  }
}

build_dep() { # name: builds it into the prefix unless done already
  local name=$1 src
  [ -f "$prefix/.done-$name" ] && return 0
  log "Building $name for Windows"
  local started=$SECONDS
  case $name in
  libsdl2)
    # Only what the engine uses: video (window, GL context, input) and
    # what it stands on; audio is OpenAL Soft's.
    src=$(fetch_source libsdl2/$codename)
    cmake_dep sdl2 "$src" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF -DSDL_AUDIO=OFF \
      -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF \
      -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_VULKAN=OFF -DSDL_DIRECTX=OFF -DSDL_RENDER_D3D=OFF
    $niced cmake --build "$builds/sdl2" -j "$jobs" --target install >>"$builds/sdl2.log" 2>&1
    ;;
  bullet)
    # Only the libraries the engine links (CMake's FindBullet also wants
    # the soft bodies); their headers keep Bullet's own layout under
    # include/bullet.
    src=$(fetch_source bullet/$codename)
    cmake_dep bullet "$src" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
      -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF \
      -DUSE_GRAPHICAL_BENCHMARK=OFF -DINSTALL_LIBS=ON -DINSTALL_CMAKE_FILES=OFF -DCMAKE_DISABLE_FIND_PACKAGE_OpenGL=ON
    $niced cmake --build "$builds/bullet" -j "$jobs" --target BulletSoftBody BulletDynamics BulletCollision LinearMath \
      >>"$builds/bullet.log" 2>&1
    mkdir -p "$prefix/lib" "$prefix/include/bullet"
    find "$builds/bullet" \( -name 'libBulletSoftBody.a' -o -name 'libBulletDynamics.a' -o -name 'libBulletCollision.a' \
      -o -name 'libLinearMath.a' \) -exec cp {} "$prefix/lib/" \;
    (cd "$src/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
    ;;
  openal-soft)
    # Its bundled fmt library is linked through BUILD_LOCAL_INTERFACE,
    # which needs CMake 3.26 (BUILD_INTERFACE means the same here) and
    # keeps it out of the install step's export: the library is built
    # without that step, the objects of fmt (an object library) go into the
    # one archive the engine links, the headers beside it.
    src=$(fetch_source openal-soft/$next_release)
    sed -i 's/\$<BUILD_LOCAL_INTERFACE:/$<BUILD_INTERFACE:/' "$src/CMakeLists.txt"
    cmake_dep openal "$src" -DLIBTYPE=STATIC -DALSOFT_INSTALL=OFF -DALSOFT_UTILS=OFF -DALSOFT_EXAMPLES=OFF \
      -DALSOFT_TESTS=OFF -DALSOFT_NO_CONFIG_UTIL=ON -DALSOFT_BACKEND_PIPEWIRE=OFF -DALSOFT_BACKEND_PULSEAUDIO=OFF \
      -DALSOFT_BACKEND_JACK=OFF -DALSOFT_BACKEND_PORTAUDIO=OFF -DALSOFT_BACKEND_SDL2=OFF \
      -DALSOFT_REQUIRE_WINMM=OFF
    $niced cmake --build "$builds/openal" -j "$jobs" --target OpenAL alsoft.fmt >>"$builds/openal.log" 2>&1
    mkdir -p "$prefix/lib" "$prefix/include/AL"
    cp "$builds/openal/libOpenAL32.a" "$prefix/lib/"
    find "$builds/openal" -path '*alsoft.fmt.dir*' -name '*.obj' -exec $triple-gcc-ar-posix rs \
      "$prefix/lib/libOpenAL32.a" {} +
    cp "$src"/include/AL/*.h "$prefix/include/AL/"
    ;;
  libogg)
    src=$(fetch_source libogg/$codename)
    cmake_dep ogg "$src" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
    $niced cmake --build "$builds/ogg" -j "$jobs" --target install >>"$builds/ogg.log" 2>&1
    ;;
  libvorbis)
    src=$(fetch_source libvorbis/$codename)
    cmake_dep vorbis "$src" -DOgg_ROOT="$prefix" -DBUILD_TESTING=OFF
    $niced cmake --build "$builds/vorbis" -j "$jobs" --target install >>"$builds/vorbis.log" 2>&1
    ;;
  libpng)
    src=$(fetch_source libpng1.6/$codename)
    cmake_dep png "$src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON
    $niced cmake --build "$builds/png" -j "$jobs" --target install >>"$builds/png.log" 2>&1
    ;;
  libjpeg-turbo)
    # Without its SIMD code: no assembler needed, and the engine decodes
    # few, small JPEG files.
    src=$(fetch_source libjpeg-turbo/$codename)
    cmake_dep jpeg "$src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
      -DWITH_JAVA=OFF
    $niced cmake --build "$builds/jpeg" -j "$jobs" --target install >>"$builds/jpeg.log" 2>&1
    ;;
  giflib)
    # giflib has only a Unix makefile; its library is a handful of C files.
    src=$(fetch_source giflib/$codename)
    mkdir -p "$builds/gif" "$prefix/lib" "$prefix/include"
    rm -f "$builds/gif"/*.o
    local f
    for f in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
      [ -f "$src/$f.c" ] || continue
      $niced $triple-gcc-posix -O2 -c "$src/$f.c" -I"$src" -o "$builds/gif/$f.o"
    done
    rm -f "$prefix/lib/libgif.a"
    $triple-gcc-ar-posix rcs "$prefix/lib/libgif.a" "$builds/gif"/*.o
    cp "$src/gif_lib.h" "$prefix/include/"
    ;;
  googletest)
    src=$(fetch_source googletest/$codename)
    cmake_dep gtest "$src" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
    $niced cmake --build "$builds/gtest" -j "$jobs" --target install >>"$builds/gtest.log" 2>&1
    ;;
  benchmark)
    # Debian's patch takes the version from project() when GIT_VERSION
    # says there is none.
    src=$(fetch_source benchmark/$codename)
    cmake_dep benchmark "$src" -DGIT_VERSION=0.0.0 -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
      -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON
    $niced cmake --build "$builds/benchmark" -j "$jobs" --target install >>"$builds/benchmark.log" 2>&1
    ;;
  stb)
    # stb_image is one header; the host's package is the same file.
    mkdir -p "$prefix/include/stb"
    cp /usr/include/stb/stb_image.h "$prefix/include/stb/"
    ;;
  esac
  touch "$prefix/.done-$name"
  log "$name took $((SECONDS - started)) s"
}

build_deps() {
  add_source_entries
  local key s
  key=$({
    for s in "${sources[@]}"; do dsc_name "$s"; done
    $triple-g++-posix --version | head -n 1
    dpkg-query -W -f='${Version}\n' libz-mingw-w64-dev libstb-dev
    echo "recipe $recipe"
  } | sha256sum | cut -c1-16)
  prefix=$cache/$key
  builds=$cache/build/$key
  zlib=/usr/$triple/lib/libz.a
  # Each dependency is marked done on its own, so a run that was stopped
  # goes on where it was.
  local started=$SECONDS built=0
  for s in stb giflib libogg libvorbis libpng libjpeg-turbo googletest benchmark bullet openal-soft libsdl2; do
    [ -f "$prefix/.done-$s" ] && continue
    mkdir -p "$prefix" "$builds"
    build_dep "$s"
    built=1
  done
  local f
  for f in libSDL2.a libOpenAL32.a libBulletSoftBody.a libBulletDynamics.a libBulletCollision.a libLinearMath.a libogg.a \
    libvorbisfile.a libpng.a libjpeg.a libgif.a libgtest.a libbenchmark.a; do
    if [ ! -f "$prefix/lib/$f" ]; then
      echo "build_windows.sh error: the dependency build left no $prefix/lib/$f" >&2
      exit 1
    fi
  done
  rm -rf "$builds"
  if [ $built = 0 ]; then
    log "Dependencies: $prefix (cached)"
  else
    log "Dependencies built into $prefix in $((SECONDS - started)) s"
  fi
}


# ---------------------------------------------------------------------------
# The engine, the demo and the suite for Windows.
build_dir=$root/build-windows
version=$(sed -n 's/^project(QEL VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

build_engine() { # [target...]: everything by default
  log "Building QEL $version for Windows in $build_dir"
  local started=$SECONDS bench=OFF targets=()
  [ $# -gt 0 ] && bench=ON && targets=(--target "$@")
  mkdir -p "$build_dir"
  # The import example's models are brought in while building by qel-import,
  # which runs on this machine: the Linux build's, when there is one (CI
  # has built it by now). Without it that example is left out.
  local import=()
  if [ -x "$root/build/tools/qel-import" ]; then
    import=(-DQEL_IMPORT_EXECUTABLE="$root/build/tools/qel-import")
  else
    log "No build/tools/qel-import: the import example is left out"
  fi
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQEL_MINGW_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_PREFIX_PATH="$prefix" -DZLIB_LIBRARY=/usr/$triple/lib/libz.a \
    -DZLIB_INCLUDE_DIR=/usr/$triple/include -DQEL_BUILD_TOOLS=OFF -DQEL_BUILD_BENCH=$bench -DQEL_INSTALL=OFF \
    "${import[@]}" "${launcher[@]}" >"$build_dir/configure.log" 2>&1 || {
    tail -n 40 "$build_dir/configure.log" >&2
    exit 1
  }
  $niced cmake --build "$build_dir" -j "$jobs" "${targets[@]}"
  log "Built in $((SECONDS - started)) s"
}

# ---------------------------------------------------------------------------
# Wine under a virtual X display, in a throw-away prefix. Sound goes to
# OpenAL Soft's null backend, chosen from outside as on Linux.
xvfb_pid=
wine_up() { # [managed: Y or N]
  export WINEPREFIX
  WINEPREFIX=$(mktemp -d /tmp/qel-wine.XXXXXX)
  export WINEDEBUG=-all ALSOFT_DRIVERS=null WINEDLLOVERRIDES="mscoree,mshtml="
  local n
  for n in $(seq 90 140); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break
  done
  Xvfb ":$n" -noreset -screen 0 1280x1024x24 >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=:$n
  for _ in $(seq 100); do
    [ -e /tmp/.X11-unix/X$n ] && break
    sleep 0.1
  done
  # A persistent server makes each start take a tenth of a second instead
  # of seconds. Wine is then started once before anything else, or its
  # helper processes keep a pipe of the first program open.
  wineserver -p
  wine cmd /c ver >/dev/null 2>&1 || true
  if [ "${1:-Y}" = N ]; then
    # Without a window manager a managed window takes 2 s to close.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  fi
}

wine_down() {
  [ -n "${WINEPREFIX:-}" ] || return 0
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  fi
  case $WINEPREFIX in /tmp/qel-wine.*) rm -rf "$WINEPREFIX" ;; esac
  unset WINEPREFIX
}

run_suite() {
  log "Running the suite under Wine"
  local started=$SECONDS status=0
  wine_up N
  (cd "$build_dir" && ctest --output-on-failure --timeout 300 -j 2 "$@") || status=$?
  wine_down
  log "Suite under Wine took $((SECONDS - started)) s"
  return $status
}

# ---------------------------------------------------------------------------
# The zip a Windows user unzips and runs.
make_zip() {
  local name=qel-$version-windows-x86_64
  local stage_dir=$build_dir/dist/$name
  rm -rf "$build_dir/dist"
  mkdir -p "$stage_dir" "$root/dist"
  $triple-strip -o "$stage_dir/qel.exe" "$build_dir/qel.exe"
  cp -r "$root/data" "$stage_dir/data"
  cp "$root/qel_conf.txt" "$stage_dir/"
  # The examples side by side in examples\, sharing one data\: the engine's
  # data and every example's own content (their names do not meet).
  local exe
  mkdir -p "$stage_dir/examples/data"
  for exe in "$build_dir"/examples/*/*.exe; do
    [ -e "$exe" ] || continue
    $triple-strip -o "$stage_dir/examples/$(basename "$exe")" "$exe"
    cp -r "$(dirname "$exe")/data/." "$stage_dir/examples/data/"
  done
  cp "$root/examples/qel_conf.txt" "$stage_dir/examples/"
  cat >"$stage_dir/README.txt" <<TEXT
QEL engine $version for 64-bit Windows
=====================================

Unzip the folder anywhere and run qel.exe from it (double-click, or from a
command prompt in this folder): the program reads qel_conf.txt and data\\
from its working directory and writes qel_log.txt there. Nothing needs to
be installed: qel.exe carries every library it uses; OpenGL comes from the
graphics driver.

Escape shows the settings window (its Exit button ends the program), W A S D
fly, the mouse turns the view, F12 saves a screenshot_<date>_<time>.png in
this folder. Window size and the other settings are in qel_conf.txt.

If something goes wrong, a box titled "QEL engine error" says what, and the
same message is the last line of qel_log.txt.

The examples folder holds the engine's example programs (hello.exe,
materials.exe, lights.exe, physics.exe, gui.exe, effects.exe, import.exe),
which read examples\qel_conf.txt and examples\data\: run them from that
folder. Escape ends each; their sources, with what each shows and the keys
it reads, are in the engine's repository under examples/.
TEXT
  # Windows line ends for the texts a Windows user opens in Notepad.
  sed -i 's/$/\r/' "$stage_dir/README.txt"
  rm -f "$root/dist/$name.zip"
  (cd "$build_dir/dist" && zip -qr9 "$root/dist/$name.zip" "$name")
  log "Wrote dist/$name.zip ($(du -h "$root/dist/$name.zip" | cut -f1))"
}

# ---------------------------------------------------------------------------
# The zip's demo once, as a user runs it: unzipped into a fresh directory and
# a fresh Wine prefix; the window appears, F12 saves a picture of the lit
# scene (kept as dist/windows-screenshot.png), and Exit ends it with 0.
drive_demo() {
  local name=qel-$version-windows-x86_64 dir
  dir=$(mktemp -d /tmp/qel-zip.XXXXXX)
  (cd "$dir" && unzip -q "$root/dist/$name.zip")
  log "Driving the zip's demo under Wine in $dir/$name"
  wine_up Y
  local status=0
  (
    set -u
    cd "$dir/$name"
    fail() { echo "build_windows.sh demo error: $*; see $dir/$name/qel_log.txt" >&2; exit 1; }
    saved() { grep -c "^Screenshot saved: " qel_log.txt 2>/dev/null || true; }
    wine qel.exe >wine_output.txt 2>&1 &
    pid=$!
    window=$(timeout 120 xdotool search --sync --name "^QEL engine$" | head -1) || fail "the window did not appear"
    xdotool windowfocus --sync "$window"
    # The picture is taken once the main loop runs and the bodies have had
    # time to fall; F12 is pressed again until a frame sees it.
    sleep 8
    before=$(saved)
    for _ in $(seq 120); do
      [ "$(saved)" != "$before" ] && break
      kill -0 $pid 2>/dev/null || fail "the demo ended early"
      xdotool keydown F12; sleep 0.5; xdotool keyup F12; sleep 0.5
    done
    shot=$(grep "^Screenshot saved: " qel_log.txt | tail -1 | cut -d" " -f3)
    [ -n "$shot" ] && [ -f "$shot" ] || fail "F12 saved no screenshot"
    cp "$shot" "$root/dist/windows-screenshot.png"
    # Exit: the settings window's button, at (800, 550) of the client area.
    # Keys and buttons are read once a frame, and a frame under Wine on a
    # loaded machine can take a third of a second: each is held for longer.
    # Should a press be missed, Escape hides the window again; the next try
    # shows it once more.
    for _ in 1 2 3 4; do
      kill -0 $pid 2>/dev/null || break
      xdotool keydown Escape; sleep 1.5; xdotool keyup Escape; sleep 2
      xdotool mousemove --window "$window" 840 565; sleep 1.5
      xdotool mousedown 1; sleep 1.5; xdotool mouseup 1
      for _ in $(seq 20); do
        kill -0 $pid 2>/dev/null || break
        sleep 1
      done
    done
    if kill -0 $pid 2>/dev/null; then
      kill $pid
      fail "Exit did not end the program"
    fi
    code=0
    wait $pid || code=$?
    [ $code = 0 ] || fail "the demo ended with exit code $code"
    tail -n 4 qel_log.txt | tr -d '\r' | grep -qx "Engine::destroy()" || fail "the log does not end with the shut-down"
    echo "Demo ran, saved $shot (dist/windows-screenshot.png) and ended with 0 from Exit"
  ) || status=$?
  wine_down
  [ $status = 0 ] && rm -rf "$dir"
  return $status
}

# ---------------------------------------------------------------------------
# The demo's frame under Wine against the same frame on Linux: bench_demo of
# both builds, alternating, on one virtual display, sound to the null
# backend on both sides.
bench_median() { # output of one bench_demo run -> its median frame in ms
  sed -n 's/.*"median_ms": *\([0-9.e+-]*\).*/\1/p' "$1" | head -n 1
}

run_bench() {
  local native_build=$root/build
  log "Building bench_demo for Linux in $native_build"
  "$root/scripts/install_deps.sh"
  [ -f "$native_build/CMakeCache.txt" ] || cmake -S "$root" -B "$native_build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
  $niced cmake --build "$native_build" --target bench_demo
  wine_up N
  local out
  out=$(mktemp -d /tmp/qel-bench.XXXXXX)
  local round native=() windows=() m
  local filter=--benchmark_filter='^BM_DemoFrame/'
  for round in 1 2 3; do
    log "Round $round: Linux"
    "$native_build/bench/bench_demo" "$filter" --benchmark_format=json >"$out/linux-$round.json" 2>"$out/linux-$round.err" || {
      cat "$out/linux-$round.err" >&2
      return 1
    }
    m=$(bench_median "$out/linux-$round.json")
    [ -n "$m" ] || { cat "$out/linux-$round.err" >&2; echo "build_windows.sh error: bench_demo gave no median" >&2; return 1; }
    native+=("$m")
    log "Round $round: Windows under Wine"
    wine "$build_dir/bench/bench_demo.exe" "$filter" --benchmark_format=json >"$out/wine-$round.json" \
      2>"$out/wine-$round.err" || {
      cat "$out/wine-$round.err" >&2
      return 1
    }
    m=$(bench_median "$out/wine-$round.json")
    [ -n "$m" ] || { cat "$out/wine-$round.err" >&2; echo "build_windows.sh error: bench_demo.exe gave no median" >&2; return 1; }
    windows+=("$m")
  done
  wine_down
  rm -rf "$out"
  awk -v n="${native[*]}" -v w="${windows[*]}" 'BEGIN {
    split(n, a, " "); split(w, b, " ")
    # Medians of the three runs on each side.
    for (i = 1; i <= 3; ++i) for (j = i + 1; j <= 3; ++j) {
      if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      if (b[j] < b[i]) { t = b[i]; b[i] = b[j]; b[j] = t }
    }
    printf "Median frame, three runs each: Linux %.1f %.1f %.1f ms, Windows under Wine %.1f %.1f %.1f ms\n",
      a[1], a[2], a[3], b[1], b[2], b[3]
    printf "native_ms %.2f  wine_ms %.2f  wine_ratio %.3f (goal <= 1.15: %s)\n", a[2], b[2], b[2] / a[2],
      b[2] / a[2] <= 1.15 ? "met" : "not met"
  }'
}

main() {
  trap wine_down EXIT
  install_packages
  build_deps
  [ "$stage" = deps ] && return 0
  if [ "$stage" = bench ]; then
    build_engine bench_demo
    run_bench
    return
  fi
  build_engine
  [ "$stage" = build ] && return 0
  case $stage in
  test | all)
    run_suite
    [ "$stage" = test ] && return 0
    ;;
  esac
  make_zip
  drive_demo
}

# On one line, so that the whole file has been read before anything runs.
main; exit $?
