#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ in build-fuzz/ (clang, with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs each for the
# given number of seconds, all under one virtual X display because some
# targets start the engine with a GL context. Each target starts from its
# seeds in fuzz/corpus/<target>/ (read only) and keeps what it finds in
# build-fuzz/corpus/<target>/, so later runs go on from there. A crash, a
# sanitizer report, a leak or an input slower than the 10 s limit fails the
# run; the input is saved as build-fuzz/artifacts/<target>-*.
# Usage: scripts/run_fuzzers.sh [seconds per target, default 60] [target...]
# Long runs share the machine: start them with nice -n 19.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds="${1:-60}"
shift || true

scripts/install_deps.sh
# Everything below runs under one virtual display, also on a desktop: the
# material target opens a window at each start.
if [ -z "${QEL_FUZZ_UNDER_XVFB:-}" ]; then
  export QEL_FUZZ_UNDER_XVFB=1
  exec xvfb-run -a -s "-noreset -screen 0 1280x1024x24" "$0" "$seconds" "$@"
fi

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DQEL_BUILD_FUZZERS=ON -DQEL_SANITIZE=address,undefined \
  -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_BENCH=OFF
cmake --build build-fuzz --target fuzzers

# Every fuzz/fuzz_*.cpp unless targets are named; a program left in the build
# directory by a source since removed is not run.
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi

# The clang runtime symbolizes through llvm-symbolizer, installed versioned.
if [ -x /usr/bin/llvm-symbolizer-14 ]; then
  export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14
fi
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
# No sound card where fuzzers run: OpenAL Soft's null backend.
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
mkdir -p build-fuzz/artifacts build-fuzz/logs

failed=()
for name in "${targets[@]}"; do
  echo "== $name: $seconds s"
  # Paths are absolute: a target may change its working directory in
  # LLVMFuzzerInitialize. New inputs go to the first corpus directory.
  corpus=$root/build-fuzz/corpus/$name
  mkdir -p "$corpus"
  args=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1
        -artifact_prefix="$root/build-fuzz/artifacts/$name-")
  [ -f "fuzz/dict/$name.dict" ] && args+=(-dict="$root/fuzz/dict/$name.dict")
  dirs=("$corpus")
  [ -d "fuzz/corpus/$name" ] && dirs+=("$root/fuzz/corpus/$name")
  if "build-fuzz/fuzz/$name" "${args[@]}" "${dirs[@]}" > "build-fuzz/logs/$name.log" 2>&1; then
    status=ok
  else
    status=FAILED
    failed+=("$name")
  fi
  log=build-fuzz/logs/$name.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
  echo "   $status: ${runs:-?} runs, ${rate:-?}/s, ${coverage:-no coverage line} (log: $log)"
  if [ "$status" = FAILED ]; then
    grep -E 'ERROR:|runtime error|SUMMARY|Test unit written' "$log" | head -20 | sed 's/^/   /'
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzz targets that failed: ${failed[*]}" >&2
  exit 1
fi
