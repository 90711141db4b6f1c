#!/usr/bin/env bash
# Tries the Linux packages as a user would (run by CI after
# scripts/package_linux.sh; as root, under a virtual display of its own):
# installs dist/qel_<version>_amd64.deb with apt-get, builds the hello
# example from the installed sources in a fresh directory with
# find_package(qel), runs it to a screenshot and removes the package again;
# then unpacks dist/qel-<version>-linux-x86_64.tar.gz elsewhere and runs its
# demo to a screenshot. The screenshots are kept in dist/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
version=$(sed -n 's/^project(QEL VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
work=$(mktemp -d /tmp/qel_linux_package_XXXXXX)
trap 'rm -rf "$work"' EXIT
export ALSOFT_DRIVERS=null
fail() { echo "check_linux_package: $*" >&2; exit 1; }

# A picture that is not one flat colour: a lit scene.
check_picture() { # file what
  local deviation
  deviation=$(convert "$1" -colorspace gray -format "%[fx:standard_deviation*255]" info:)
  awk -v d="$deviation" 'BEGIN { exit !(d > 15) }' || fail "$2 is flat (deviation $deviation): $1"
}

echo "== apt-get install ./dist/qel_${version}_amd64.deb"
dpkg-query -W -f='${Status}' qel 2>/dev/null | grep -q "install ok installed" &&
  fail "a qel package is installed already; remove it first"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$root/dist/qel_${version}_amd64.deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "the package did not install"; }
removed=0
remove_package() {
  [ $removed = 1 ] && return
  DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq qel >/dev/null 2>&1
  removed=1
}
trap 'remove_package; rm -rf "$work"' EXIT

echo "== the hello example against the installed package"
cp -r /usr/share/qel/examples "$work/examples"
cmake -S "$work/examples" -B "$work/build" -G Ninja >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "the examples did not configure against the package"; }
[ "$(sed -n 's/^qel_DIR:PATH=//p' "$work/build/CMakeCache.txt")" = /usr/lib/cmake/qel ] ||
  fail "find_package(qel) did not find the package's /usr/lib/cmake/qel"
cmake --build "$work/build" --target hello >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; fail "the hello example did not build"; }
(cd "$work/build/hello" && xvfb-run -a -s "-noreset -screen 0 1280x1024x24" timeout 120 ./hello 30) ||
  fail "the hello example failed; see its qel_log.txt"
shot=$(sed -n 's/^Screenshot saved: //p' "$work/build/hello/qel_log.txt")
[ -n "$shot" ] || fail "the hello example saved no screenshot"
check_picture "$work/build/hello/$shot" "the hello example's picture"
cp "$work/build/hello/$shot" dist/package-hello.png

echo "== apt-get remove qel"
remove_package
[ ! -e /usr/lib/cmake/qel ] && [ ! -e /usr/share/qel ] && [ ! -e /usr/bin/qel-demo ] ||
  fail "files of the package are left after its removal"

echo "== the tarball's demo"
mkdir -p "$work/unpacked"
tar -xzf "dist/qel-$version-linux-x86_64.tar.gz" -C "$work/unpacked"
demo_dir=$work/demo
QEL_DEMO_DIR=$demo_dir xvfb-run -a -s "-noreset -screen 0 1280x1024x24" bash -c '
  set -u
  "$1" & pid=$!
  saved() { grep -c "^Screenshot saved: " "$2/qel_log.txt" 2>/dev/null || true; }
  window=$(timeout 60 xdotool search --sync --pid $pid --name "^QEL engine$" | head -1) || exit 1
  xdotool windowfocus --sync "$window"
  # Once the main loop runs, F12 (held until a frame sees it) saves the frame.
  for _ in $(seq 120); do
    [ "$(saved "$@")" != 0 ] && break
    kill -0 $pid 2>/dev/null || exit 1
    xdotool keydown F12; sleep 0.5; xdotool keyup F12; sleep 0.5
  done
  kill -TERM $pid; wait $pid 2>/dev/null
  [ "$(saved "$@")" != 0 ]
' demo "$work/unpacked/qel-$version-linux-x86_64/bin/qel-demo" "$demo_dir" ||
  fail "the tarball's demo saved no screenshot; see $demo_dir/qel_log.txt"
shot=$(sed -n 's/^Screenshot saved: //p' "$demo_dir/qel_log.txt" | head -n 1)
check_picture "$demo_dir/$shot" "the tarball demo's picture"
cp "$demo_dir/$shot" dist/package-demo.png
echo "Linux packages: the .deb installed, built and ran the hello example and was removed; the tarball's demo ran"
