#!/usr/bin/env bash
# Installs what is missing, builds everything and the API reference, and
# runs all tests under a virtual X display. Usage: scripts/run_tests.sh [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
# The API reference: any Doxygen warning, an undocumented public name
# among them, fails the run.
cmake --build build --target docs
cd build
# -noreset: by default Xvfb resets whenever its last client leaves, and a
# program that connects during the reset can lose its window. Tests start and
# end many short-lived clients (xdotool, child processes), so that race is real.
xvfb-run -a -s "-noreset -screen 0 1280x1024x24" ctest --output-on-failure "$@"
