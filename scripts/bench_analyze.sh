#!/bin/sh
# Times `zelvaro analyze` on a 10-second 1280 x 720 clip against FFmpeg decoding that clip twice
# (the two passes each decode it), and reports the analysis' peak memory. The two alternate run
# by run, so that both meet the same load of a shared machine; the figures are medians.
# SIZE=3840x2160 FRAMES=90: another clip; RUNS=n: n runs of each (default 5); ZELVARO=path:
# another build of the program; BEFORE=path: an older build, timed in the same runs.
set -eu
cd "$(dirname "$0")/.."
[ -x build/zelvaro ] && [ -x build/bench_clip ] || ./scripts/build.sh build
zelvaro="${ZELVARO:-build/zelvaro}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
size="${SIZE:-1280x720}"
width="${size%x*}"; height="${size#*x}"
clip="$work/pitch.mp4"
build/bench_clip make "$clip" "$width" "$height" "${FRAMES:-300}"
# The ball is 18 pixels across at 1280 x 720: a 24-row window holds it.
settings="--set m_nSearchWindowSize=24"
runs="${RUNS:-5}"
: >"$work/decode"; : >"$work/analyze"; : >"$work/peak"; : >"$work/before"
for i in $(seq "$runs"); do
  build/bench_clip decode "$clip" 2 | awk '{print $(NF-1)}' >>"$work/decode"
  /usr/bin/time -f "%e %M" -o "$work/time" "$zelvaro" analyze "$clip" --out "$work/out" $settings --quiet
  cut -d' ' -f1 "$work/time" >>"$work/analyze"
  cut -d' ' -f2 "$work/time" >>"$work/peak"
  if [ -n "${BEFORE:-}" ]; then
    /usr/bin/time -f "%e %M" -o "$work/time" "$BEFORE" analyze "$clip" --out "$work/out-before" $settings --quiet
    cut -d' ' -f1 "$work/time" >>"$work/before"
  fi
done
# median, lowest and highest of a file of numbers
stats() { sort -g "$1" | awk '{v[NR]=$1} END {m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2; printf "%.3f (%.3f-%.3f)", m, v[1], v[NR]}'; }
median() { sort -g "$1" | awk '{v[NR]=$1} END {print (NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2}'; }
grep -E '"(frames|nodes|rows_3d|release_speed_mps)"' "$work/out/summary.json" | tr -d ' ,' | tr '\n' ' '; echo
echo "clip: ${width} x ${height}, ${FRAMES:-300} frames; $runs runs each, alternating; median (lowest-highest)"
echo "FFmpeg decoding the clip twice: $(stats "$work/decode") s"
echo "zelvaro analyze:                $(stats "$work/analyze") s"
echo "ratio of the medians: $(echo "$(median "$work/analyze") $(median "$work/decode")" | awk '{printf "%.2f", $1/$2}')"
echo "peak memory of analyze: $(sort -g "$work/peak" | awk '{v[NR]=$1} END {printf "%d-%d MB", v[1]/1024, v[NR]/1024}')"
if [ -n "${BEFORE:-}" ]; then
  echo "the older build ($BEFORE): $(stats "$work/before") s, ratio of the medians $(echo "$(median "$work/before") $(median "$work/decode")" | awk '{printf "%.2f", $1/$2}')"
fi
