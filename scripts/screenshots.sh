#!/bin/sh
# Writes the window pictures of docs/ from the built tests on a private Xvfb display:
# docs/configure_position.png, the configuration sheet's Position page over the sample clip.
set -eu
cd "$(dirname "$0")/.."
BUILD="${1:-build}"
mkdir -p docs
ZELVARO_SCREENSHOTS="$(pwd)/docs" ./scripts/with-xvfb.sh "$BUILD/test_desktop" \
  --gtest_filter='ConfigureSheet.ScreenshotOfThePositionPage'
