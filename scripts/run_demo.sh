#!/usr/bin/env bash
# Installs what is missing, builds the engine and runs the demo from the
# repository root. Without a display it runs under a virtual X server, turns
# round and backs away to the far end of the court as a user would, lets the
# demo play for a few seconds and saves a screenshot of the whole scene.
# Usage: scripts/run_demo.sh [seconds of play before the screenshot, default 5]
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
rm -f screenshot.png
xvfb-run -a -s "-noreset -screen 0 1280x1024x24" bash -c '
  set -u
  seconds=$1
  fail() { echo "run_demo: $*; see qel_log.txt" >&2; kill $pid 2>/dev/null; wait $pid 2>/dev/null; exit 1; }
  saved() { grep -c "^Screenshot saved: " qel_log.txt 2>/dev/null || true; }
  # Holds F12 until the demo logs one more screenshot (a press is seen only
  # by a frame that saw the key up before, so it is pressed again if need
  # be); prints the file name.
  screenshot() {
    local before=$(saved) tries=0
    while [ "$(saved)" = "$before" ]; do
      kill -0 $pid 2>/dev/null || fail "the demo ended"
      [ $tries -lt 120 ] || fail "F12 saved no screenshot"
      xdotool keydown F12; sleep 0.5; xdotool keyup F12; sleep 0.5
      tries=$((tries + 1))
    done
    grep "^Screenshot saved: " qel_log.txt | tail -1 | cut -d" " -f3
  }

  build/qel & pid=$!
  window=$(timeout 60 xdotool search --sync --pid $pid --name "^QEL engine$" | head -1) || fail "the demo window did not appear"
  xdotool windowfocus --sync $window
  # The first screenshot proves the main loop runs: mouse travel before it
  # would be lost with the loading.
  first=$(screenshot) || exit 1
  rm -f "$first"

  eval "$(xdotool getwindowgeometry --shell $window)"
  cx=$((X + WIDTH / 2)); cy=$((Y + HEIGHT / 2))
  # The captured pointer turns the view by -0.4 degrees per pixel and goes
  # back to the window centre every frame; each move waits for that.
  turn() {
    xdotool mousemove $((cx + $1)) $((cy + $2))
    for i in $(seq 300); do
      eval "$(xdotool getmouselocation --shell)"
      [ "$X" = "$cx" ] && [ "$Y" = "$cy" ] && return
      sleep 0.1
    done
    fail "the demo did not take the pointer back"
  }
  # Round to look back along the court (two quarter turns of 225 pixels)...
  turn 225 0
  turn 225 0
  # ...back away to the far end wall (the camera flies 24 units a second,
  # the wall is 110 away)...
  xdotool keydown s; sleep 6; xdotool keyup s
  # ...and look up a little: the level, the bodies in the basin, the water
  # and the smoke rising above the arcades are all in view.
  turn 0 -20

  sleep "$seconds"
  shot=$(screenshot) || exit 1
  mv "$shot" screenshot.png
  kill -TERM $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
' run_demo "$seconds"
[ -f screenshot.png ] || exit 1
echo "Screenshot: $(pwd)/screenshot.png   Log: $(pwd)/qel_log.txt"
