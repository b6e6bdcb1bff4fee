#!/bin/sh
# What no analysis can go below, beside what the analysis costs: the program's start, one plain
# decode of the clip (every frame has to be decoded once), the analysis pass alone, and at
# 3840 x 2160 the decode with FFmpeg's threads against the threads the memory bound allows.
# Medians of RUNS runs (default 5) of each, alternating.
set -eu
cd "$(dirname "$0")/.."
[ -x build/zelvaro ] && [ -x build/bench_clip ] || ./scripts/build.sh build
z=build/zelvaro
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
runs="${RUNS:-5}"
build/bench_clip make "$work/p720.mp4" 1280 720 300
build/bench_clip make "$work/p2160.mp4" 3840 2160 90
printf 'open %s\nset m_nSearchWindowSize 24\npass analysis\n' "$work/p720.mp4" >"$work/first_pass.txt"
median() { sort -g "$1" | awk '{v[NR]=$1} END {print (NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2}'; }
# seconds of a whole command (wall clock), appended to $1
wall() {
  out="$1"; shift
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1 || true
  cut -d' ' -f1 "$work/time" >>"$out"
  cut -d' ' -f2 "$work/time" >>"$out.kb"
}
# bench_clip's own decode time (without its start), appended to $1
decoded() {
  out="$1"; shift
  /usr/bin/time -f "%M" -o "$work/time" build/bench_clip decode "$@" | awk '{print $(NF-1)}' >>"$out"
  cat "$work/time" >>"$out.kb"
}
for i in $(seq "$runs"); do
  for k in 1 2 3; do wall "$work/start" "$z" --version; done
  decoded "$work/dec720" "$work/p720.mp4" 1
  wall "$work/first" "$z" run "$work/first_pass.txt"
  wall "$work/analyze" "$z" analyze "$work/p720.mp4" --out "$work/out" --set m_nSearchWindowSize=24 --quiet
  decoded "$work/dec2160" "$work/p2160.mp4" 1
  decoded "$work/dec2160_6" "$work/p2160.mp4" 1 6
done
s=$(median "$work/start"); d=$(median "$work/dec720"); f=$(median "$work/first"); a=$(median "$work/analyze")
echo "$runs runs of each; medians"
echo "the program's start (zelvaro --version):             $s s"
echo "FFmpeg decoding the 1280 x 720 clip once:            $d s (twice: the analysis' yardstick)"
echo "the analysis pass alone (zelvaro run, start included): $f s"
echo "the whole analysis (zelvaro analyze):                $a s"
echo "$s $d $f $a" | awk '{printf "floor, start and one decode: %.3f s = %.2f x the double decode; the analysis pass alone %.2f x; analyze %.2f x\n", $1+$2, ($1+$2)/(2*$2), $3/(2*$2), $4/(2*$2)}'
k() { sort -g "$1.kb" | tail -1 | awk '{printf "%d MB", $1/1024}'; }
echo "FFmpeg decoding the 3840 x 2160 clip once, its own threads: $(median "$work/dec2160") s, peak $(k "$work/dec2160")"
echo "the same with 6 threads, as the memory bound allows:        $(median "$work/dec2160_6") s, peak $(k "$work/dec2160_6")"
