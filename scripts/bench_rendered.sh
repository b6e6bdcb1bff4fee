#!/bin/sh
# How the defaults do on rendered footage with a physical truth: every clip folder (NAME/NAME.mp4
# or .mov beside NAME.<ext>.truth.json) under the folders given, or else under the development
# set (../shared/clips/rendered), tests/fixtures/rendered and /work/rendered-own. Each clip is
# analysed with `zelvaro analyze CLIP --out DIR` and no options; per clip it prints the presented
# frames in which the ball is visible and how many carry a node on it, the nodes off the ball,
# the release and plate speed errors, whether the ranges hold the truth, how far the timed ends
# lie from the true ones (clip frames) and the warnings, then the medians per rate.
# ZELVARO=path picks another build; JOBS=n analyses n clips at a time.
set -eu
cd "$(dirname "$0")/.."
zelvaro="${ZELVARO:-build/zelvaro}"
[ -x "$zelvaro" ] || ./scripts/build.sh build
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if [ $# -eq 0 ]; then
  set -- ../shared/clips/rendered tests/fixtures/rendered /work/rendered-own
fi
for root in "$@"; do
  [ -d "$root" ] || continue
  find "$root" -name '*.truth.json' | sort | while read -r truth; do
    video="${truth%.truth.json}"
    [ -f "$video" ] && echo "$video"
  done
done > "$work/clips"
[ -s "$work/clips" ] || { echo "no rendered clips found in: $*" >&2; exit 1; }

n=0
while read -r video; do
  n=$((n + 1))
  echo "$n $video"
done < "$work/clips" > "$work/jobs"

xargs -P "${JOBS:-4}" -L 1 sh -c '
  dir="$0/clip$2"; mkdir -p "$dir"
  "$1" analyze "$3" --out "$dir/out" --quiet > /dev/null 2> "$dir/stderr" || true
  name="$(basename "$3")"; name="${name%.*}"
  SCORE_JSON=1 python3 tools/score_rendered.py "$3.truth.json" "$dir/out" "$name" > "$dir/score.json"
' "$work" "$zelvaro" < "$work/jobs"

python3 - "$work" <<'PY'
import glob, json, os, statistics, sys
sys.path.insert(0, "tools")
from score_rendered import line
rows = []
for p in sorted(glob.glob(os.path.join(sys.argv[1], "clip*", "score.json")), key=lambda p: int(p.split("clip")[-1].split("/")[0])):
    try:
        rows.append(json.load(open(p)))
    except ValueError:
        pass
print("clip\tresult\tnode on ball/visible\toff ball\trelease %\tplate %\trange holds (release/plate)\tends (frames)\twarnings")
for r in rows:
    print(line(r))
print()
groups = {}
for r in rows:
    groups.setdefault("30 fps" if r["fps"] < 45 else "60 fps and above", []).append(r)
for g, rs in sorted(groups.items()):
    done = [r for r in rs if r["release_err"] is not None]
    vis = sum(r["visible"] for r in rs)
    on = sum(r["on"] for r in rs)
    off = sum(r["off"] for r in rs)
    def med(k):
        v = [abs(r[k]) for r in done]
        return f"{statistics.median(v):.1f} %" if v else "-"
    held = sum(bool(r["release_in"] and r["plate_in"]) for r in done)
    print(f"{g}: {len(done)} of {len(rs)} reconstructed; node on the ball in {on} of {vis} visible frames"
          f" ({100 * on / max(vis, 1):.0f} %), {off} off it; median |error| release {med('release_err')},"
          f" plate {med('plate_err')}; both ranges hold the truth on {held} of {len(rs)}")
PY
