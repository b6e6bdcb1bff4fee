#!/bin/sh
# Times `zelvaro batch` on 32 copies (CLIPS=N: N copies) of the sample clip with one job per core against one job,
# and reports the batch's peak memory, whole and per job.
set -eu
cd "$(dirname "$0")/.."
[ -x build/zelvaro ] || ./scripts/build.sh build
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
build/zelvaro sample "$work/sample.avi" >/dev/null
clips=""
clips_count="${CLIPS:-32}"
for i in $(seq "$clips_count"); do
  cp "$work/sample.avi" "$work/pitch$i.avi"
  clips="$clips $work/pitch$i.avi"
done
cores="$(nproc)"
runs="${RUNS:-3}"
# best of $runs: seconds and peak kilobytes of `zelvaro batch --jobs $1`
measure() {
  best=""; peak=0
  for i in $(seq "$runs"); do
    rm -rf "$work/out"
    /usr/bin/time -f "%e %M" -o "$work/time" build/zelvaro batch $clips --out "$work/out" --jobs "$1" --quiet
    s=$(cut -d' ' -f1 "$work/time"); kb=$(cut -d' ' -f2 "$work/time")
    best=$(echo "$best $s" | awk '{m=$1; for(i=2;i<=NF;i++) if($i<m) m=$i; print m}')
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  echo "$best $peak"
}
one=$(measure 1)
all=$(measure "$cores")
grep -c ",reconstructed," "$work/out/pitches.csv" | sed "s/$/ of $clips_count clips reconstructed/"
echo "$one" | awk '{printf "--jobs 1:  %.2f s, peak %d MB\n", $1, $2/1024}'
echo "$all" | awk -v c="$cores" '{printf "--jobs %d: %.2f s, peak %d MB (%.1f MB per job)\n", c, $1, $2/1024, $2/1024/c}'
echo "$one $all" | awk -v c="$cores" '{printf "speed-up: %.2f (target 0.6 x %d = %.1f)\n", $1/$3, c, 0.6*c}'
