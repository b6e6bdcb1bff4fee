#!/usr/bin/env bash
# Renders the bench of our own pitches with Blender's Cycles (tools/render_pitch.py), one clip at a time,
# each into OUT/NAME/ (NAME.mp4 or .mov, its .truth.json, visibility.json). A clip already there is skipped.
#
#   scripts/render_bench.sh                 # every clip into /work/rendered-own
#   scripts/render_bench.sh own_bc30 own_bp30   # only these
#   OUT=/tmp/bench THREADS=4 scripts/render_bench.sh
#   scripts/render_bench.sh --list          # the clips and their options
#
# A developer's script: the tests use the few committed clips under tests/fixtures/rendered/.
set -euo pipefail

HERE="$(cd "$(dirname "$0")/.." && pwd)"
OUT="${OUT:-/work/rendered-own}"
THREADS="${THREADS:-6}"
BLENDER="${BLENDER:-blender}"

# name | options (the view, rate, size, shutter, the pitch, the camera, the variety)
CLIPS=(
  "own_bc30|--view broadcast --rate 29.97 --shutter 0.002 --speed 41.0 --spin 2350 --target 0.15,0.85 --release 0.48,1.50,1.85 --cam-back 120 --cam-side -5 --cam-height 7.5 --f-px 16500 --lead 0.25 --seed 11 --samples 12 --animated-noise"
  "own_bp30|--view bullpen --rate 30 --shutter 0.004 --speed 34.5 --spin 2100 --spin-tilt 20 --target=-0.12,0.62 --release 0.38,1.30,1.72 --cam-back 6.5 --cam-side 0.6 --lead 0.22 --seed 12 --samples 12"
  "own_bp240|--view bullpen --rate 240 --shutter 0.0005 --speed 38.5 --spin 2300 --target 0.05,0.90 --cam-back 5.2 --cam-side 1.0 --cam-height 1.45 --lead 0.15 --tail 0.08 --container mov --seed 13 --samples 10"
  "own_bc60|--view broadcast --rate 59.94 --shutter 0.001 --speed 35.0 --spin 2000 --spin-tilt 40 --target=-0.20,0.70 --release 0.36,1.35,1.70 --cam-back 112 --cam-side 6 --cam-height 6.0 --f-px 15300 --lead 0.18 --seed 14 --samples 12"
  "own_bc30_eve_glove|--view broadcast --rate 29.97 --size 1920x1080 --light evening --hide glove --shutter 0.008 --speed 38.0 --target 0.10,0.95 --cam-back 118 --cam-side -3 --cam-height 7 --f-px 16200 --lead 0.22 --seed 21 --samples 12"
  "own_bc60_batter|--view broadcast --rate 59.94 --hide batter --glove-moves --shutter 0.002 --speed 39.0 --target 0.12,0.80 --cam-back 124 --cam-side 4 --cam-height 8 --f-px 17600 --lead 0.20 --seed 22 --samples 12"
  "own_bc30_white_shade|--view broadcast --rate 29.97 --white-behind --shadow-path --shutter 0.001 --speed 36.0 --target=-0.05,0.70 --cam-back 110 --cam-side -3 --cam-height 6 --f-px 14900 --lead 0.20 --seed 23 --samples 12"
  "own_bp60_zoom2|--view bullpen --rate 60 --size 1920x1080 --zoom 2 --glove-moves --shutter 0.001 --speed 36.0 --target 0.18,0.75 --cam-back 6.0 --cam-side 0.7 --lead 0.20 --seed 24 --samples 12"
  "own_bp120_eve|--view bullpen --rate 120 --light evening --hide glove --shutter 0.001 --speed 39.5 --target=-0.10,0.85 --cam-back 5.8 --cam-side 0.85 --lead 0.18 --tail 0.08 --seed 25 --samples 10"
  "own_bp30_zoom3_shade|--view bullpen --rate 30 --zoom 3 --shadow-path --shutter 0.002 --speed 37.8 --target 0.00,0.70 --cam-back 6.8 --cam-side 0.75 --lead 0.20 --seed 26 --samples 12"
  "own_bp60_batter|--view bullpen --rate 60 --hide batter --shutter 0.002 --speed 35.5 --target 0.08,0.78 --cam-back 6.2 --cam-side 0.95 --container mov --lead 0.20 --seed 27 --samples 12"
  "own_bc60_1080_shade|--view broadcast --rate 59.94 --size 1920x1080 --shadow-path --glove-moves --shutter 0.001 --speed 42.0 --target=-0.15,0.90 --cam-back 126 --cam-side -8 --cam-height 7.0 --f-px 17900 --lead 0.18 --seed 28 --samples 10"
  "own_bp240_glove|--view bullpen --rate 240 --glove-moves --hide glove --shutter 0.001 --speed 36.8 --target=-0.05,0.72 --cam-back 6.6 --cam-side 0.65 --lead 0.12 --tail 0.08 --container mov --seed 29 --samples 10"
)

if [[ "${1:-}" == "--list" ]]; then
  for c in "${CLIPS[@]}"; do printf '%-22s %s\n' "${c%%|*}" "${c#*|}"; done
  exit 0
fi

wanted=("$@")
mkdir -p "$OUT/.logs"
for c in "${CLIPS[@]}"; do
  name="${c%%|*}"
  opts="${c#*|}"
  if [[ ${#wanted[@]} -gt 0 ]] && [[ ! " ${wanted[*]} " == *" $name "* ]]; then
    continue
  fi
  if [[ -f "$OUT/$name/$name.mp4" || -f "$OUT/$name/$name.mov" ]]; then
    echo "$name: already rendered"
    continue
  fi
  echo "$name: rendering ($(date -u +%H:%M:%S))"
  start=$(date +%s)
  # shellcheck disable=SC2086
  if ! "$BLENDER" -b --factory-startup -noaudio -t "$THREADS" --python "$HERE/tools/render_pitch.py" -- \
      --name "$name" --out "$OUT" $opts >"$OUT/.logs/$name.log" 2>&1; then
    echo "$name: FAILED, see $OUT/.logs/$name.log" >&2
    tail -5 "$OUT/.logs/$name.log" >&2
    continue
  fi
  echo "$name: done in $(( $(date +%s) - start )) s, $(du -k "$OUT/$name/$name".m?? | cut -f1) KB"
done
