#!/bin/sh
# A season on a real Slurm of this machine alone: munged with a key and a socket of its own,
# slurmctld and slurmd with a configuration of their own (free ports, state and spool in a
# temporary folder, one node of 4 CPUs), all ended by their process ids at the end.
#   1. a season of the sample's variants as an array of 4 tasks (scripts/slurm/season.sbatch),
#      collected by a job that waits for it (afterok): the same tables as one zelvaro batch;
#   2. a season whose task 1 never ran: collect refuses and names the clips of shard 1; task 1
#      alone afterwards makes it whole.
# Usage: slurm_test.sh ZELVARO SOURCE_DIR. Exit 0 passed, 1 failed, 77 skipped (not root, no
# Slurm or munge, or the daemons do not start here), said on one line.
set -u
ZELVARO="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
SOURCE="$(cd "$2" && pwd)"
SKIP=77

say() { echo "slurm_test: $*"; }
skip() { say "SKIPPED: $*"; exit "$SKIP"; }
fail() { say "FAILED: $*"; FAILED=1; exit 1; }

. "$SOURCE/scripts/slurm/local_slurm.sh"
T="$(mktemp -d /tmp/zelvaro-slurm.XXXXXX)" || { say "FAILED: no temporary folder"; exit 1; }
FAILED=0

cleanup() {
  trap - EXIT INT TERM
  local_slurm_stop
  if [ "$FAILED" -ne 0 ]; then
    for log in "$T"/*.log "$T"/*.out "$T"/logs/*; do
      [ -f "$log" ] || continue
      echo "---- $log (end)"; tail -n 15 "$log"
    done
  fi
  rm -rf "$T"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if ! local_slurm_start "$T"; then
  case "$LOCAL_SLURM_WHY" in not\ root* | no\ *) ;; *) FAILED=1 ;; esac
  skip "$LOCAL_SLURM_WHY"
fi
say "Slurm up: $LOCAL_SLURM_WHY"
mkdir -p "$T/logs"

# --- the season's clips: the sample's variants, two of one stem in different folders
mkdir -p "$T/clips/other" "$T/reference" "$T/a" "$T/b"
n=0
while read -r opts; do
  n=$((n + 1))
  # shellcheck disable=SC2086
  "$ZELVARO" sample "$T/clips/pitch$n.avi" $opts >/dev/null 2>&1 || fail "zelvaro sample $opts"
done <<EOF

--noise
--static-object
--noise --static-object
--fps 25
--fps 50
--fps 60
--size 480x360
--size 640x480
--release-phase 0.25
--release-phase 0.5
--release-phase 0.75
--seed 1
--seed 2
--seed 3
--seed 4
--noise --seed 5
--static-object --seed 6
--hand-covers-ball
--scene 1.1,0.02,0.01
--fps 60 --noise
--size 400x300 --seed 7
EOF
cp "$T/clips/pitch1.avi" "$T/clips/other/pitch1.avi"
"$ZELVARO" sample "$T/clips/other/pitch2.avi" --seed 8 >/dev/null 2>&1 || fail "zelvaro sample"
# The list: a comment, a blank line and CR LF line ends, which the list takes.
{
  printf '# the season of the test\r\n\r\n'
  for i in $(seq "$n"); do printf '%s\r\n' "$T/clips/pitch$i.avi"; done
  printf '%s\n%s\n' "$T/clips/other/pitch1.avi" "$T/clips/other/pitch2.avi"
} >"$T/list.txt"
clips=$((n + 2))

# --- one batch of the whole list: the reference
start=$(date +%s.%N)
(cd "$T/reference" && "$ZELVARO" batch --list "$T/list.txt" --out season --jobs 4 --quiet)
status=$?
single=$(echo "$(date +%s.%N) $start" | awk '{printf "%.2f", $1 - $2}')
[ "$status" -eq 0 ] || [ "$status" -eq 3 ] || fail "the single batch exited $status"
[ "$(($(wc -l <"$T/reference/season/pitches.csv") - 1))" -eq "$clips" ] || fail "the single batch has not $clips rows"

SBATCH="$SOURCE/scripts/slurm/season.sbatch"
export ZELVARO
# Waits (bounded) until none of the jobs is pending or running; their states then.
wait_jobs() {
  limit=$(( $1 * 4 ))
  shift
  i=0
  while [ -n "$(timeout 5 squeue -h -j "$(echo "$@" | tr ' ' ,)" -o %i 2>/dev/null)" ]; do
    [ $i -lt "$limit" ] || fail "jobs $* still queued or running after $((limit / 4)) s"
    sleep 0.25
    i=$((i + 1))
  done
}
job_state() { timeout 5 scontrol -o show job "$1" | tr ' ' '\n' | sed -n 's/^JobState=//p' | sort -u | tr '\n' ' '; }

# --- 1. the season as an array of 4 tasks, collected by a job that waits for it
start=$(date +%s.%N)
array=$(sbatch --parsable --chdir "$T/a" --array=0-3 -o "$T/logs/a-%a.log" "$SBATCH" "$T/list.txt" season 4) ||
  fail "sbatch of the array"
collect=$(sbatch --parsable --chdir "$T/a" --dependency=afterok:"$array" -o "$T/logs/a-collect.log" \
  --wrap "\"$ZELVARO\" collect season") || fail "sbatch of the collect"
wait_jobs 150 "$array" "$collect"
season=$(echo "$(date +%s.%N) $start" | awk '{printf "%.2f", $1 - $2}')
[ "$(job_state "$array")" = "COMPLETED " ] || fail "the array's tasks ended $(job_state "$array")"
[ "$(job_state "$collect")" = "COMPLETED " ] || fail "the collect job ended $(job_state "$collect")"
for f in pitches.csv pitches.json; do
  cmp "$T/reference/season/$f" "$T/a/season/$f" || fail "the collected $f differs from the single batch's"
done
for k in 0 1 2 3; do [ -f "$T/a/season/shards/$k-of-4.csv" ] || fail "no table of shard $k"; done
say "season of $clips clips, 4 tasks: $season s from submission to the collected table; one batch (--jobs 4): $single s"

# --- 2. a season whose task 1 never ran
array=$(sbatch --parsable --chdir "$T/b" --array=0,2,3 -o "$T/logs/b-%a.log" "$SBATCH" "$T/list.txt" season 4) ||
  fail "sbatch of the partial array"
collect=$(sbatch --parsable --chdir "$T/b" --dependency=afterok:"$array" -o "$T/logs/b-collect.log" \
  --wrap "\"$ZELVARO\" collect season") || fail "sbatch of the collect"
wait_jobs 150 "$array" "$collect"
[ "$(job_state "$collect")" = "FAILED " ] || fail "the collect of a season without task 1 ended $(job_state "$collect")"
[ ! -e "$T/b/season/pitches.csv" ] && [ ! -e "$T/b/season/pitches.json" ] || fail "a refused collect wrote a table"
log="$T/logs/b-collect.log"
grep -q "^shard 1/4: " "$log" || fail "the refusal does not name shard 1: $(cat "$log")"
# Shard 1 is the list's clips 2, 6, 10, ... (every 4th from the second).
grep -v '^#' "$T/list.txt" | tr -d '\r' | grep . | awk 'NR % 4 == 2' >"$T/missing.txt"
[ "$(wc -l <"$T/missing.txt")" -gt 0 ] || fail "no clips in shard 1"
while read -r clip; do
  grep -qxF "  missing: $clip" "$log" || fail "the refusal does not name $clip: $(cat "$log")"
done <"$T/missing.txt"
[ "$(grep -c '^  missing: ' "$log")" -eq "$(wc -l <"$T/missing.txt")" ] || fail "the refusal names other clips too"
# Task 1 alone, as the refusal says, then the collect.
array=$(sbatch --parsable --chdir "$T/b" --array=1 -o "$T/logs/b-rerun-%a.log" "$SBATCH" "$T/list.txt" season 4) ||
  fail "sbatch of task 1"
collect=$(sbatch --parsable --chdir "$T/b" --dependency=afterok:"$array" -o "$T/logs/b-collect2.log" \
  --wrap "\"$ZELVARO\" collect season") || fail "sbatch of the collect"
wait_jobs 150 "$array" "$collect"
[ "$(job_state "$collect")" = "COMPLETED " ] || fail "the collect after task 1 ended $(job_state "$collect")"
for f in pitches.csv pitches.json; do
  cmp "$T/reference/season/$f" "$T/b/season/$f" || fail "the season made whole: $f differs from the single batch's"
done
say "a season without task 1: collect refused, naming its $(wc -l <"$T/missing.txt") clips; task 1 alone made it whole"
say "passed"
exit 0
