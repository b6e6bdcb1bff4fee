#!/bin/sh
# The main job on a fresh machine: set up, build, write the built-in sample clip, analyse it,
# and show the result and where the outputs are.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh build
mkdir -p out
build/zelvaro sample out/sample.avi
status=0
# The analysis's last line on stdout is its result: the speeds, the flight, the folder.
build/zelvaro analyze out/sample.avi --out out/sample.zelvaro || status=$?
echo
echo "the page to open or print: $(pwd)/out/sample.zelvaro/report.html"
echo "outputs: $(pwd)/out/sample.zelvaro/ (summary.json, tables *.txt, 3d_coordinate.csv, bitmaps *.bmp, trajectory.png)"
exit $status
