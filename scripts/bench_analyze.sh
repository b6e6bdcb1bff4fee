#!/bin/sh
# Times `zelvaro analyze` on a 10-second 1280 x 720 clip against FFmpeg decoding that clip twice
# (the two passes each decode it), and reports the analysis' peak memory.
set -eu
cd "$(dirname "$0")/.."
[ -x build/zelvaro ] && [ -x build/bench_clip ] || ./scripts/build.sh build
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
clip="$work/pitch720.mp4"
build/bench_clip make "$clip" 1280 720 300
# The ball is 18 pixels across at this size: a 24-row window holds it.
settings="--set m_nSearchWindowSize=24"
runs="${RUNS:-3}"
best_decode=""; best_analyze=""; peak_kb=0
for i in $(seq "$runs"); do
  d=$(build/bench_clip decode "$clip" 2 | awk '{print $(NF-1)}')
  /usr/bin/time -f "%e %M" -o "$work/time" build/zelvaro analyze "$clip" --out "$work/out" $settings --quiet
  a=$(cut -d' ' -f1 "$work/time"); kb=$(cut -d' ' -f2 "$work/time")
  best_decode=$(echo "$best_decode $d" | awk '{m=$1; for(i=2;i<=NF;i++) if($i<m) m=$i; print m}')
  best_analyze=$(echo "$best_analyze $a" | awk '{m=$1; for(i=2;i<=NF;i++) if($i<m) m=$i; print m}')
  [ "$kb" -gt "$peak_kb" ] && peak_kb=$kb
done
grep -E '"(frames|nodes|rows_3d|release_speed_mps)"' "$work/out/summary.json" | tr -d ' ,' | tr '\n' ' '; echo
echo "FFmpeg decoding the clip twice: ${best_decode} s (best of $runs)"
echo "zelvaro analyze:                ${best_analyze} s (best of $runs)"
echo "ratio: $(echo "$best_analyze $best_decode" | awk '{printf "%.2f", $1/$2}')"
echo "peak memory of analyze: $((peak_kb / 1024)) MB"
