#!/bin/sh
# The clips coaches film: the sample's pitch drawn at four sizes and four rates, the scene moved
# and zoomed so that the pitcher and the catcher stand away from the default marks, each
# analysed with no --set, as before the fit (--no-fit) and as now. Prints one row per clip:
# reconstructed?, the presented frames with the ball wholly in the frame that have a node on
# the ball, and the nodes off the ball. Then times Fit to Clip against one analysis of a
# 10-second 1280 x 720 clip (median of RUNS runs, default 5).
set -eu
cd "$(dirname "$0")/.."
[ -x build/zelvaro ] && [ -x build/bench_clip ] || ./scripts/build.sh build
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
z=build/zelvaro

# The nodes of an analysis against the clip's truth: "found/visible off".
measure() {
  python3 - "$1" "$2" <<'EOF'
import json, sys
truth = json.load(open(sys.argv[1]))
out = sys.argv[2]
summary = json.load(open(out + "/summary.json"))
settings = summary.get("settings", {})
N = int(settings.get("m_nSearchWindowSize", {}).get("value", 14))
ratio = float(settings.get("m_fWidthHeightRatio", {}).get("value", 1.5))
Ww = int(N * ratio)
k = summary["frame_stride"]
W, H = truth["width"], truth["height"]
seen = {}
for b in truth["ball"]:
    if (b["frame"] - 1) % k == 0 and b["x"] - b["radius"] >= 0 and b["x"] + b["radius"] <= W \
            and b["y"] - b["radius"] >= 0 and b["y"] + b["radius"] <= H:
        seen[(b["frame"] - 1) // k + 1] = b
nodes = []
for line in open(out + "/node_information.txt").read().splitlines()[3:]:
    f = line.split("\t")
    if len(f) == 4:
        nodes.append((float(f[1]), float(f[2]), float(f[3])))
def holds(n, b):
    return abs(b["x"] - n[1]) <= Ww / 2 and abs(b["y"] - n[2]) <= N / 2
found = sum(1 for fr, b in seen.items() if any(n[0] == fr and holds(n, b) for n in nodes))
off = sum(1 for n in nodes if not (int(n[0]) in seen and holds(n, seen[int(n[0])])))
print("%d/%d %d" % (found, len(seen), off))
EOF
}

# One analysis: "yes|no found/visible off".
analyse() {
  rm -rf "$work/out"
  if $z analyze "$1" --out "$work/out" --quiet $2 2>/dev/null; then r=yes; else r=no; fi
  echo "$r $(measure "$1.truth.json" "$work/out")"
}

printf '%-10s %-6s %-15s | %-24s | %-24s\n' size fps scene "before: route, found, off" "now: route, found, off"
i=0
for size in 320x240 640x480 1280x720 1920x1080; do
  for fps in 29.97 60 120 240; do
    # Three places for the scene, taken in turn: right and down; zoomed in and left; zoomed
    # out, right and up.
    case $((i % 3)) in
      0) scene=1.0,0.06,-0.08 ;;
      1) scene=1.25,-0.1,-0.12 ;;
      *) scene=0.8,0.1,0.05 ;;
    esac
    i=$((i + 1))
    clip="$work/pitch.avi"
    $z sample "$clip" --size "$size" --fps "$fps" --scene "$scene" >/dev/null
    before=$(analyse "$clip" --no-fit)
    now=$(analyse "$clip" "")
    printf '%-10s %-6s %-15s | %-24s | %-24s\n' "$size" "$fps" "$scene" "$before" "$now"
  done
done

# The fit's time: `run` with the open and Fit to Clip, less the open alone; the analysis with
# the window the clip's 18-pixel ball needs (no fit).
clip="$work/pitch720.mp4"
build/bench_clip make "$clip" 1280 720 300
printf 'open "%s"\n' "$clip" >"$work/open.txt"
printf 'open "%s"\npress "Fit to Clip"\n' "$clip" >"$work/fit.txt"
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
runs="${RUNS:-5}"
for i in $(seq "$runs"); do
  /usr/bin/time -f "%e" -o "$work/t" $z run "$work/open.txt" >/dev/null 2>&1; cat "$work/t" >>"$work/open"
  /usr/bin/time -f "%e" -o "$work/t" $z run "$work/fit.txt" >/dev/null 2>&1; cat "$work/t" >>"$work/fit"
  /usr/bin/time -f "%e" -o "$work/t" $z analyze "$clip" --out "$work/a" --quiet --no-fit \
    --set m_nSearchWindowSize=24 >/dev/null 2>&1 || true
  cat "$work/t" >>"$work/analyze"
done
o=$(median <"$work/open"); f=$(median <"$work/fit"); a=$(median <"$work/analyze")
echo "10 s 1280 x 720 clip, median of $runs: open ${o} s, open + Fit to Clip ${f} s, analyze ${a} s"
echo "the fit alone: $(echo "$f $o" | awk '{printf "%.2f", $1-$2}') s, $(echo "$f $o $a" | awk '{printf "%.2f", ($1-$2)/$3}') of one analysis"
