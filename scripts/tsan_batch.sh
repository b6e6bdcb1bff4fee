#!/bin/sh
# The batch's tests under ThreadSanitizer, in a build of their own (build-tsan/): several clips
# analysed at once on threads, in the test program and through the command line.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVARO_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=-fsanitize=thread -fno-omit-frame-pointer" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
ninja -C build-tsan -j8 test_app zelvaro
cd build-tsan
# A report makes the program exit with 66, so the command-line tests fail on one too.
TSAN_OPTIONS="halt_on_error=0 exitcode=66" ZELVARO_BIN="$(pwd)/zelvaro" ./test_app --gtest_filter='Batch.*:Cli.*'
echo "tsan: the batch's tests passed without a report"
