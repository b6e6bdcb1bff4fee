#!/bin/sh
# A season of clips as a Slurm job array: task K of the array analyses shard K of the list into
# OUT (zelvaro batch --shard K/N); collect once every task has ended well:
#
#   job=$(sbatch --parsable --array=0-99 scripts/slurm/season.sbatch clips.txt /shared/season 100)
#   sbatch --dependency=afterok:$job --wrap "zelvaro collect /shared/season"
#
# LIST holds one clip a line, the same file for every task; OUT is on a file system every node
# sees, and is given the same way to every task (the table's folder column starts with it).
# N, the count of shards, is written out and never taken from the array: an array of the lost
# tasks alone (--array=17,42) is smaller than the season but its shards are still K of N.
# Options after N go to zelvaro batch (--set NAME=VALUE, --fit, --no-fit).
# ZELVARO names the binary when it is not `zelvaro` on PATH.
#SBATCH --job-name=zelvaro-season
#SBATCH --cpus-per-task=1
#SBATCH --output=zelvaro-season-%A_%a.log
set -eu
if [ $# -lt 3 ]; then
  echo "usage: sbatch --array=0-<N-1> season.sbatch LIST OUT N [zelvaro batch option...]" >&2
  exit 2
fi
list="$1" out="$2" shards="$3"
shift 3
task="${SLURM_ARRAY_TASK_ID:-}"
if [ -z "$task" ] || [ "$task" -ge "$shards" ]; then
  echo "season.sbatch: run as a job array of tasks 0 to $((shards - 1)) (this task: '${task}')" >&2
  exit 2
fi
status=0
"${ZELVARO:-zelvaro}" batch --list "$list" --out "$out" --shard "$task/$shards" \
  --jobs "${SLURM_CPUS_PER_TASK:-1}" "$@" || status=$?
# 3: some clip had no route. Its row says so, and the shard's table is whole: the task did its work.
[ "$status" -eq 3 ] && status=0
exit "$status"
