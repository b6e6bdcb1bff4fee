#!/usr/bin/env python3
"""A markdown table of the rendered clips in a folder: view, size, rate, shutter, variety, file size, render time.

    tools/rendered_table.py /work/rendered-own
"""
import glob
import json
import os
import sys


def variety(t):
    v = t.get("variety", {})
    parts = []
    if v.get("light") == "evening":
        parts.append("evening")
    if v.get("zoom", 1.0) != 1.0:
        parts.append("zoom %g×" % v["zoom"])
    if v.get("hide", "none") != "none":
        parts.append("hidden by the " + v["hide"])
    if v.get("glove_moves"):
        parts.append("glove moves")
    if v.get("shadow_path"):
        parts.append("shadow over the path")
    if v.get("white_behind"):
        parts.append("white uniform behind the release")
    return ", ".join(parts) or "plain"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "/work/rendered-own"
    print("| clip | view | size, rate | shutter | speed | variety | visible / flight frames | file | render |")
    print("|---|---|---|---|---|---|---|---|---|")
    for path in sorted(glob.glob(os.path.join(root, "*", "*.truth.json"))):
        t = json.load(open(path))
        video = os.path.join(os.path.dirname(path), t["video"])
        kb = os.path.getsize(video) / 1024 if os.path.exists(video) else 0
        n, d = t["fps_rational"]
        rate = "%g" % round(n / d, 2)
        render = t.get("renderer", {}).get("render_s")
        print("| %s | %s | %d × %d, %s fps | 1/%d s | %.1f m/s | %s | %d / %d | %.0f KB | %s |" % (
            t["scenario"], t["scene"], t["width"], t["height"], rate, round(1 / t["shutter_s"]),
            t["release"]["speed_mps"], variety(t), t["visible_count"], t["flight_frames"], kb,
            "%.0f s (%d frames)" % (render, t["frames"]) if render else "?"))


if __name__ == "__main__":
    main()
