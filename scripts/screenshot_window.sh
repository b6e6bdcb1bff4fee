#!/bin/sh
# The README's picture of the window at 1600 x 1000 after an automatic run on the built-in
# sample clip, made on a private Xvfb display by the window test that drops the clip on it.
set -eu
cd "$(dirname "$0")/.."
[ -x build/test_desktop ] || ./scripts/build.sh build
mkdir -p docs
XVFB_SCREEN=1920x1200x24 ZELVARO_BIN="$(pwd)/build/zelvaro" ZELVARO_SCREENSHOT="$(pwd)/docs/window.png" ./scripts/with-xvfb.sh \
  build/test_desktop --gtest_filter='WindowTest.ADroppedClipRunsAutomaticallyAndFindsWhatAnalyzeFinds' > /dev/null
echo "wrote docs/window.png"
