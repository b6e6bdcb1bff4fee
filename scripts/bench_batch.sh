#!/bin/sh
# Times `zelvaro batch` on 64 copies (CLIPS=N: N copies) of the sample clip with one job per core
# against one job, and beside them the same clips as one `zelvaro analyze` process each, a core's
# worth at once (xargs -P), and FFmpeg decoding every clip twice the same way. The four alternate
# run by run, so that they meet the same load of a shared machine; the figures are medians of
# RUNS runs (default 5). Reports the batch's peak memory, whole and per job, and the CPU time
# (user and system) a clip costs with one job and with one job per core.
set -eu
cd "$(dirname "$0")/.."
[ -x build/zelvaro ] && [ -x build/bench_clip ] || ./scripts/build.sh build
zelvaro="${ZELVARO:-build/zelvaro}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
build/zelvaro sample "$work/sample.avi" >/dev/null
clips=""
clips_count="${CLIPS:-64}"
for i in $(seq "$clips_count"); do
  cp "$work/sample.avi" "$work/pitch$i.avi"
  clips="$clips $work/pitch$i.avi"
done
cores="$(nproc)"
runs="${RUNS:-5}"
: >"$work/one"; : >"$work/all"; : >"$work/xargs"; : >"$work/ffmpeg"; : >"$work/peak"
: >"$work/one_cpu"; : >"$work/all_cpu"
# seconds of a command into $1 (its peak kilobytes into $work/peak_kb, its CPU seconds into
# $work/cpu_s)
timed() {
  out="$1"; shift
  /usr/bin/time -f "%e %M %U %S" -o "$work/time" "$@"
  cut -d' ' -f1 "$work/time" >>"$out"
  cut -d' ' -f2 "$work/time" >"$work/peak_kb"
  awk '{print $3 + $4}' "$work/time" >"$work/cpu_s"
}
for i in $(seq "$runs"); do
  rm -rf "$work/out"
  timed "$work/one" "$zelvaro" batch $clips --out "$work/out" --jobs 1 --quiet
  cat "$work/cpu_s" >>"$work/one_cpu"
  rm -rf "$work/out"
  timed "$work/all" "$zelvaro" batch $clips --out "$work/out" --jobs "$cores" --quiet
  cat "$work/peak_kb" >>"$work/peak"
  cat "$work/cpu_s" >>"$work/all_cpu"
  cp "$work/out/pitches.csv" "$work/pitches.csv"
  rm -rf "$work/out"; mkdir "$work/out"
  timed "$work/xargs" sh -c "echo $clips | tr ' ' '\n' | grep . | xargs -P $cores -I CLIP sh -c '$zelvaro analyze CLIP --out $work/out/\$(basename CLIP .avi).zelvaro --quiet'"
  timed "$work/ffmpeg" sh -c "echo $clips | tr ' ' '\n' | grep . | xargs -P $cores -I CLIP build/bench_clip decode CLIP 2 >/dev/null 2>&1"
done
median() { sort -g "$1" | awk '{v[NR]=$1} END {print (NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2}'; }
range() { sort -g "$1" | awk '{v[NR]=$1} END {printf "%.2f (%.2f-%.2f)", (NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2, v[1], v[NR]}'; }
grep -c ",reconstructed," "$work/pitches.csv" | sed "s/$/ of $clips_count clips reconstructed/"
echo "$runs runs of each, alternating; median (lowest-highest), seconds"
echo "zelvaro batch --jobs 1:                 $(range "$work/one")"
echo "zelvaro batch --jobs $cores:                $(range "$work/all")"
echo "zelvaro analyze, xargs -P $cores:           $(range "$work/xargs")"
echo "FFmpeg decoding each clip twice, -P $cores: $(range "$work/ffmpeg")"
echo "$(median "$work/one") $(median "$work/all") $(median "$work/xargs")" |
  awk -v c="$cores" '{printf "speed-up of --jobs %d over --jobs 1: %.2f (%.2f x cores; target 0.8 x cores); xargs -P over --jobs 1: %.2f\n", c, $1/$2, $1/$2/c, $1/$3}'
sort -g "$work/peak" | awk -v c="$cores" '{v[NR]=$1} END {printf "peak memory of --jobs %d: %d-%d MB (%.1f MB per job)\n", c, v[1]/1024, v[NR]/1024, v[NR]/1024/c}'
echo "$(median "$work/one_cpu") $(median "$work/all_cpu")" |
  awk -v n="$clips_count" -v c="$cores" '{printf "CPU a clip (user and system, medians): %.1f ms with --jobs 1, %.1f ms with --jobs %d (%+.0f %%)\n", 1000*$1/n, 1000*$2/n, c, 100*($2/$1-1)}'
