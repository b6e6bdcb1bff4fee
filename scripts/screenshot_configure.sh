#!/bin/sh
# The user guide's pictures of the configuration sheet over frame 21 of the built-in sample clip
# (docs/configure_position.png, docs/configure_baseball.png), made on a private Xvfb display by
# the window test that opens the sheet over the clip.
set -eu
cd "$(dirname "$0")/.."
[ -x build/test_desktop ] || ./scripts/build.sh build
mkdir -p docs
ZELVARO_SCREENSHOTS="$(pwd)/docs" ./scripts/with-xvfb.sh \
  build/test_desktop --gtest_filter='ConfigureSheet.ScreenshotOfThePositionPage' > /dev/null
echo "wrote docs/configure_position.png and docs/configure_baseball.png"
