#!/bin/sh
# The README's picture of the 3D viewer: a pitch replayed from the pitcher's view, made on a
# private Xvfb display by the viewer's window test.
set -eu
cd "$(dirname "$0")/.."
[ -x build/test_desktop ] || ./scripts/build.sh build
mkdir -p docs
ZELVARO_VIEWER_SCREENSHOT="$(pwd)/docs/viewer.png" ./scripts/with-xvfb.sh \
  build/test_desktop --gtest_filter='ViewerScreen.Picture' > /dev/null
echo "wrote docs/viewer.png"
