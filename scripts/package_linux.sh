#!/usr/bin/env bash
# Makes the Linux packages from the build tree build/ (configured and built
# as far as they need): dist/qel-<version>-linux-x86_64.tar.gz, to unpack
# anywhere, and dist/qel_<version>_amd64.deb, for apt-get install. Both hold
# the demo (bin/qel-demo) with its data, the SDK (headers, the static
# library, the CMake package, qel.pc), qel-import and the examples' sources.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_deps.sh
# Installing builds only what it installs, not the whole tree.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
nice -n 10 cmake --build build --target qelengine qel qel-import
mkdir -p dist
rm -rf build/packages
(cd build && cpack -G "TGZ;DEB" -B "$PWD/packages" >packages.log 2>&1) || {
  tail -n 40 build/packages.log >&2
  exit 1
}
version=$(sed -n 's/^project(QEL VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
mv "build/packages/qel-$version-linux-x86_64.tar.gz" "build/packages/qel_${version}_amd64.deb" dist/
ls -l "dist/qel-$version-linux-x86_64.tar.gz" "dist/qel_${version}_amd64.deb"
