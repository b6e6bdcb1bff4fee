#!/bin/sh
# How close the release and plate speeds come to the truth on drawn pitches whose release falls
# anywhere between two frames: 20 release phases at 29.97 frames per second, 4 each at 60, 120
# and 240, and clips in which the hand still covers the ball in the release frame. Each pitch
# has a speed of its own (--seed). Prints, per set, the mean and the median and worst |error|
# of both speeds, and how many truths lie inside their range, for the timing of the flight's
# ends (and how far its release and plate times are from the true ones) and, beside it, for the
# old one (the drag law pinned to the first and the last node, a
# range of one presented frame either way).
set -eu
cd "$(dirname "$0")/.."
[ -x build/zelvaro ] || ./scripts/build.sh build
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One line per clip: set name, then the sample's options.
{
  for i in $(seq 0 19); do
    echo "29.97 --fps 29.97 --release-phase $(echo "$i" | awk '{printf "%.3f", ($1 + 0.5) / 20}') --seed $((i + 1))"
  done
  for fps in 60 120 240; do
    for i in 0 1 2 3; do
      echo "$fps --fps $fps --release-phase $(echo "$i" | awk '{printf "%.3f", ($1 + 0.5) / 4}') --seed $((fps + i))"
    done
  done
  for i in 0 1 2 3 4 5; do
    echo "29.97-hand --fps 29.97 --release-phase $(echo "$i" | awk '{printf "%.3f", ($1 + 0.5) / 6}') --seed $((50 + i)) --hand-covers-ball"
  done
  for i in 0 1 2 3; do
    echo "120-hand --fps 120 --release-phase $(echo "$i" | awk '{printf "%.3f", ($1 + 0.5) / 4}') --seed $((60 + i)) --hand-covers-ball"
  done
} > "$work/list"

n=0
while read -r set options; do
  n=$((n + 1))
  echo "$n $set $options" >> "$work/jobs"
done < "$work/list"

# The clips are analysed several at a time; each writes its own folder.
xargs -P "${JOBS:-4}" -L 1 sh -c '
  dir="$0/clip$1"; mkdir -p "$dir"; shift
  set_name="$1"; shift
  build/zelvaro sample "$dir/pitch.avi" "$@" > /dev/null
  build/zelvaro analyze "$dir/pitch.avi" --out "$dir/out" --quiet 2> "$dir/stderr" || true
  echo "$set_name" > "$dir/set"
' "$work" < "$work/jobs"

python3 - "$work" <<'EOF'
import json, math, os, statistics, sys
work = sys.argv[1]
E = math.exp((18.44 - 1.4752) * 0.005224161)
L = 191.4183
sets = {}
for name in sorted(os.listdir(work)):
    d = os.path.join(work, name)
    if not name.startswith("clip") or not os.path.isdir(d):
        continue
    s = open(os.path.join(d, "set")).read().strip()
    truth = json.load(open(os.path.join(d, "pitch.avi.truth.json")))
    try:
        out = json.load(open(os.path.join(d, "out", "summary.json")))
    except (OSError, ValueError):
        out = None
    row = sets.setdefault(s, {"n": 0, "lost": 0, "new": [], "old": []})
    row["n"] += 1
    if not out or out["release_speed_mps"] is None:
        row["lost"] += 1
        continue
    tr, tp = truth["release_speed_mps"], truth["plate_speed_mps"]
    def entry(release, plate, rrange, prange):
        return ((release / tr - 1) * 100, (plate / tp - 1) * 100,
                rrange[0] <= tr <= rrange[1], prange[0] <= tp <= prange[1])
    row["new"].append(entry(out["release_speed_mps"], out["plate_speed_mps"],
                            out["release_speed_mps_range"], out["plate_speed_mps_range"]))
    # The ends' times against the truth, in frames of the clip.
    rate = truth["frames_per_second"]
    row.setdefault("times", []).append(((out["release_seconds"] - truth["release_seconds"]) * rate,
                                        (out["plate_seconds"] - truth["plate_seconds"]) * rate))
    # The old timing: the drag law from the first to the last node, one presented frame either way.
    fps, k = out["frame_rate"], out["frame_stride"]
    frame = k / 29.97 if abs(fps - 29.97) <= 0.2997 else k / fps
    T = (out["last_frame"] - out["first_frame"]) * frame
    v = lambda t: L * (E - 1) / t if t > 0 else float("inf")
    row["old"].append(entry(v(T), v(T) / E, [v(T + frame), v(T - frame)], [v(T + frame) / E, v(T - frame) / E]))

def figures(entries):
    if not entries:
        return "no clip reconstructed"
    r = [e[0] for e in entries]; p = [e[1] for e in entries]
    return ("release mean %+5.1f %%, median |%4.1f| %%, worst |%4.1f| %%; plate mean %+5.1f %%, median |%4.1f| %%, "
            "worst |%4.1f| %%; in range %d/%d release, %d/%d plate" % (
                statistics.mean(r), statistics.median(map(abs, r)), max(map(abs, r)),
                statistics.mean(p), statistics.median(map(abs, p)), max(map(abs, p)),
                sum(e[2] for e in entries), len(entries), sum(e[3] for e in entries), len(entries)))

order = ["29.97", "60", "120", "240", "29.97-hand", "120-hand"]
for s in sorted(sets, key=lambda s: order.index(s) if s in order else 99):
    row = sets[s]
    print("%-10s %2d clips%s" % (s, row["n"], " (%d without a flight)" % row["lost"] if row["lost"] else ""))
    print("  timed ends: " + figures(row["new"]))
    print("  old timing: " + figures(row["old"]))
    if row.get("times"):
        r = [abs(t[0]) for t in row["times"]]; p = [abs(t[1]) for t in row["times"]]
        print("  timed ends against the true moments, in clip frames: release median %.2f, worst %.2f; "
              "plate median %.2f, worst %.2f" % (statistics.median(r), max(r), statistics.median(p), max(p)))
EOF
