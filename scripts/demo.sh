#!/bin/sh
# The main job on a fresh machine: set up, build, write the built-in sample clip, analyse it,
# and show the summary and where the outputs are.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh build
mkdir -p out
build/zelvaro sample out/sample.avi
status=0
build/zelvaro analyze out/sample.avi --out out/sample.zelvaro || status=$?
echo
cat out/sample.zelvaro/summary.json
echo
echo "outputs: $(pwd)/out/sample.zelvaro/ (tables *.txt, 3d_coordinate.csv, bitmaps *.bmp, trajectory.png)"
exit $status
