#!/usr/bin/env bash
# Installs what is missing, builds the engine and runs the demo from the
# repository root. Without a display it runs under a virtual X server,
# lets the demo play for a few seconds and saves a screenshot.
# Usage: scripts/run_demo.sh [seconds before the screenshot, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target qel

# The machines this runs on have no sound card: OpenAL Soft's null backend
# stands in when no default device exists.
if [ -z "${ALSOFT_DRIVERS:-}" ] && ! ls /dev/snd/pcm* >/dev/null 2>&1; then
  export ALSOFT_DRIVERS=null
fi

if [ -n "${DISPLAY:-}" ]; then
  exec build/qel
fi

seconds="${1:-5}"
xvfb-run -a -s "-noreset -screen 0 1280x1024x24" bash -c '
  build/qel & pid=$!
  if ! timeout 30 xdotool search --sync --name "^QEL engine$" >/dev/null; then
    echo "the demo window did not appear; see qel_log.txt" >&2
    kill $pid 2>/dev/null; wait $pid; exit 1
  fi
  sleep "$1"
  import -window root screenshot.png
  kill -TERM $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
' run_demo "$seconds"
echo "Screenshot: $(pwd)/screenshot.png   Log: $(pwd)/qel_log.txt"
