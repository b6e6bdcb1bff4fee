#!/bin/sh
# The window's figures on a private display: the picture's paint, "Analyze Continuously" and
# Play on a 10-second 1280 x 720 clip, beside the same analysis pass headless (`zelvaro run`).
set -eu
cd "$(dirname "$0")/.."
[ -x build/bench_window ] && [ -x build/bench_clip ] || ./scripts/build.sh build
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
clip="$work/pitch720.mp4"
build/bench_clip make "$clip" 1280 720 300
printf 'set m_nSearchWindowSize 24\nopen "%s"\npass analysis\nprint m_nFrameNumber\n' "$clip" > "$work/pass.txt"
best=""
for i in 1 2 3; do
  start=$(date +%s.%N)
  build/zelvaro run "$work/pass.txt" > /dev/null
  end=$(date +%s.%N)
  best=$(echo "$best $start $end" | awk '{t=$(NF)-$(NF-1); m=t; for(i=1;i<=NF-2;i++) if($i<m) m=$i; printf "%.3f", m}')
done
echo "headless analysis pass (zelvaro run, pass analysis): ${best} s for 300 frames," \
  "$(echo "$best" | awk '{printf "%.0f", 300 / $1}') frames per second (best of 3)"
ZELVARO_WINDOW_CLIP="$clip" ./scripts/with-xvfb.sh build/bench_window --benchmark_report_aggregates_only=true "$@"
