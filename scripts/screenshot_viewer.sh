#!/bin/sh
# The user guide's picture of the 3D view: a pitch replayed in the window at 1600 x 1000 from the
# right-handed hitter's view, made on a private Xvfb display by the window's test of that view.
set -eu
cd "$(dirname "$0")/.."
[ -x build/test_desktop ] || ./scripts/build.sh build
mkdir -p docs
XVFB_SCREEN=1920x1200x24 ZELVARO_VIEWER_SCREENSHOT="$(pwd)/docs/viewer.png" ./scripts/with-xvfb.sh \
  build/test_desktop --gtest_filter='CoachWindow.TheThreeDViewFramesTheWholeFlightOverAGround' > /dev/null
echo "wrote docs/viewer.png"
