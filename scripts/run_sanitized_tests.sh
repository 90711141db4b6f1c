#!/usr/bin/env bash
# Builds the engine and the test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ and runs the suite there under a
# virtual X display. Any sanitizer report fails its test: the build stops at
# the first error (-fno-sanitize-recover), the run halts on it, and
# LeakSanitizer's exit code fails a test that leaks. Leaks inside system
# libraries are listed in scripts/lsan.supp.
# Usage: scripts/run_sanitized_tests.sh [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_deps.sh
# Benchmarks are not run by the suite; the allocation-counting test is left
# out by the build itself, because it replaces malloc, and the package test
# (label "package"), which installs this build and links applications
# against it without the sanitizer runtime.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQEL_SANITIZE=address,undefined -DQEL_BUILD_BENCH=OFF
cmake --build build-asan

# Exit code 66, not the default 1: a death test expects 1 from a fatal error
# and must not take a sanitizer report for one.
# intercept_tls_get_addr=0: this toolchain's LeakSanitizer misreads the
# dynamic TLS of the libraries that Mesa loads, and with some memory layouts
# its tracer then crashes at exit ("Tracer caught signal 11", "LeakSanitizer
# has encountered a fatal error") after a test has passed. Our own code has
# no dynamic TLS; leaving those blocks unscanned can only add reports
# (a block reachable only from them would be called a leak), never hide one.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:exitcode=66:check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="halt_on_error=1:exitcode=66:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0"
cd build-asan
xvfb-run -a -s "-noreset -screen 0 1280x1024x24" ctest --output-on-failure --label-exclude package "$@"
