#!/bin/sh
# Times a season of the sample's variants on the local Slurm of 4 CPUs (scripts/slurm/
# local_slurm.sh) as an array of 4 tasks (scripts/slurm/season.sbatch) with its collect job,
# against one `zelvaro batch --jobs 4` of the same list on the same machine. CLIPS clips
# (default 96: 24 variants, each copied CLIPS/24 times), RUNS runs of each, alternating
# (default 3); the figures are medians. As root, with slurm-wlm and munge.
#
# For the season: the wall time from sbatch to the collected table, the CPU time of the tasks'
# zelvaro (user and system), the longest task's zelvaro, and what the scheduler adds: from
# sbatch to a task's zelvaro starting (mean of the tasks), from a zelvaro ending to its task's
# script ending, and from the last task's end to the collect's start (afterok).
set -eu
cd "$(dirname "$0")/.."
REPO="$(pwd)"
[ -x build/zelvaro ] || ./scripts/build.sh build
ZELVARO_REAL="$REPO/build/zelvaro"
clips_count="${CLIPS:-96}"
runs="${RUNS:-3}"
. "$REPO/scripts/slurm/local_slurm.sh"
W="$(mktemp -d /tmp/zelvaro-season-bench.XXXXXX)"
trap 'local_slurm_stop; rm -rf "$W"' EXIT
local_slurm_start "$W/slurm" || { echo "bench_season: cannot run: $LOCAL_SLURM_WHY"; exit 77; }
now() { date +%s.%N; }

# The variants, then copies of them to CLIPS clips.
mkdir -p "$W/clips"
n=0
for opts in "" "--noise" "--static-object" "--noise --static-object" "--fps 25" "--fps 50" "--fps 60" \
  "--size 480x360" "--size 640x480" "--release-phase 0.25" "--release-phase 0.5" "--release-phase 0.75" \
  "--seed 1" "--seed 2" "--seed 3" "--seed 4" "--noise --seed 5" "--static-object --seed 6" \
  "--hand-covers-ball" "--scene 1.1,0.02,0.01" "--fps 60 --noise" "--size 400x300 --seed 7" "--seed 8" "--seed 9"; do
  n=$((n + 1))
  # shellcheck disable=SC2086
  "$ZELVARO_REAL" sample "$W/clips/v$n.avi" $opts >/dev/null
done
: >"$W/list.txt"
i=0
while [ "$i" -lt "$clips_count" ]; do
  v=$(( i % n + 1 ))
  cp "$W/clips/v$v.avi" "$W/clips/c$i.avi"
  echo "$W/clips/c$i.avi" >>"$W/list.txt"
  i=$((i + 1))
done

# zelvaro as the tasks run it, with its times and its span on the clock.
cat >"$W/zelvaro-timed" <<EOF
#!/bin/sh
name="\${SLURM_ARRAY_TASK_ID:-collect}"
start=\$(date +%s.%N)
/usr/bin/time -f "%e %U %S" -o "\$TIMES/\$name.time" "$ZELVARO_REAL" "\$@"
status=\$?
echo "\$start \$(date +%s.%N)" >"\$TIMES/\$name.span"
exit \$status
EOF
chmod +x "$W/zelvaro-timed"

: >"$W/single"; : >"$W/single_cpu"; : >"$W/season"; : >"$W/season_cpu"; : >"$W/longest"
: >"$W/start_lag"; : >"$W/end_lag"; : >"$W/afterok"
r=0
while [ "$r" -lt "$runs" ]; do
  r=$((r + 1))
  rm -rf "$W/single-out"
  /usr/bin/time -f "%e %U %S" -o "$W/t" "$ZELVARO_REAL" batch --list "$W/list.txt" --out "$W/single-out" --jobs 4 --quiet || true
  awk '{print $1}' "$W/t" >>"$W/single"
  awk '{print $2 + $3}' "$W/t" >>"$W/single_cpu"

  rm -rf "$W/season-out" "$W/times"
  mkdir -p "$W/times" "$W/logs"
  TIMES="$W/times" ZELVARO="$W/zelvaro-timed"
  export TIMES ZELVARO
  submitted=$(now)
  array=$(sbatch --parsable --array=0-3 -o "$W/logs/%a.log" scripts/slurm/season.sbatch "$W/list.txt" "$W/season-out" 4)
  collect=$(sbatch --parsable --dependency=afterok:"$array" -o "$W/logs/collect.log" \
    --wrap "\"$W/zelvaro-timed\" collect \"$W/season-out\"")
  i=0
  while [ -n "$(squeue -h -j "$array,$collect" -o %i)" ]; do
    sleep 0.05
    i=$((i + 1))
    [ "$i" -lt 6000 ] || { echo "bench_season: the season did not end in 300 s"; exit 1; }
  done
  ended=$(now)
  [ -f "$W/season-out/pitches.csv" ] || { echo "bench_season: the season was not collected"; cat "$W/logs/collect.log"; exit 1; }
  echo "$ended $submitted" | awk '{print $1 - $2}' >>"$W/season"
  cat "$W/times"/[0-3].time | awk '{s += $2 + $3} END {print s}' >>"$W/season_cpu"
  cat "$W/times"/[0-3].time | awk '$1 > m {m = $1} END {print m}' >>"$W/longest"
  cat "$W/times"/[0-3].span | awk -v s="$submitted" '{t += $1 - s} END {print t / NR}' >>"$W/start_lag"
  # A task's script ends when its zelvaro does; Slurm's end of the task is seen by the collect's start.
  last_end=$(cat "$W/times"/[0-3].span | awk '$2 > m {m = $2} END {printf "%.3f", m}')
  awk -v e="$last_end" '{print $1 - e}' "$W/times/collect.span" >>"$W/afterok"
  awk '{print $2 - $1}' "$W/times/collect.span" >>"$W/end_lag"
  cmp -s "$W/season-out/pitches.csv" "$W/single-out/pitches.csv" ||
    sed 's#season-out#single-out#' "$W/season-out/pitches.csv" | cmp -s - "$W/single-out/pitches.csv" ||
    { echo "bench_season: the collected table differs from the single batch's"; exit 1; }
done
median() { sort -g "$1" | awk '{v[NR]=$1} END {printf "%.2f", (NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2}'; }
echo "$clips_count clips ($n variants of the sample), $runs runs of each, medians"
echo "one zelvaro batch --jobs 4:         $(median "$W/single") s wall, $(median "$W/single_cpu") s CPU"
echo "season, 4 Slurm tasks (--jobs 1):   $(median "$W/season") s wall from sbatch to the collected table," \
  "$(median "$W/season_cpu") s CPU in the tasks' zelvaro"
echo "  the longest task's zelvaro:       $(median "$W/longest") s"
echo "  sbatch to a task's zelvaro:       $(median "$W/start_lag") s (mean of the 4 tasks)"
echo "  last task's end to collect start: $(median "$W/afterok") s (the afterok dependency)"
echo "  zelvaro collect itself:           $(median "$W/end_lag") s"
