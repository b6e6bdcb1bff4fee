#!/bin/sh
# The test command: set up, build, run the suite on a private Xvfb display, then build and run
# it once more with AddressSanitizer and UndefinedBehaviorSanitizer. ZELVARO_SKIP_SANITIZERS=1
# stops after the plain run (the fresh-machine check uses it: the second pass installs and links
# nothing the first does not).
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
JOBS="$(nproc)"
./scripts/build.sh build
(cd build && ../scripts/with-xvfb.sh ctest --output-on-failure --timeout 900 -j"$JOBS")
if [ "${ZELVARO_SKIP_SANITIZERS:-0}" = 1 ]; then
  echo "test: all tests passed plainly (the sanitizer pass skipped: ZELVARO_SKIP_SANITIZERS=1)"
  exit 0
fi
./scripts/build.sh build-asan -DZELVARO_SANITIZE=ON -DZELVARO_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
# A test of that pass that fails is run once more: LeakSanitizer's own tracer, which stops the
# process to look for leaks at its exit, has been seen to crash at times under full load
# ("Tracer caught signal 11") after a test that passed. A leak is reported on both tries.
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$(pwd)/../tests/lsan.supp":print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1 ../scripts/with-xvfb.sh ctest --output-on-failure --timeout 900 --repeat until-pass:2 -j"$JOBS")
echo "test: all tests passed, plain and with the sanitizers"
