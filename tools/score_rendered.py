#!/usr/bin/env python3
"""Scores one analysis of a rendered clip against the clip's truth file.

Usage: score_rendered.py TRUTH.json OUT_DIR [NAME]

Prints one tab-separated line: name, result, the presented frames in which the ball is visible,
how many of them carry a node on the ball (within its radius and two pixels), the nodes off the
ball, the release and plate speed errors in percent, whether each reported range holds the
truth, the timed ends against the true ones in clip frames, and the warnings.
"""
import json
import math
import os
import sys

MPH = 3600.0 / 1609.344


def read_nodes(path):
    nodes = []
    try:
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 4 and parts[0].isdigit():
                    nodes.append((float(parts[1]), float(parts[2]), float(parts[3])))
    except OSError:
        pass
    return nodes


def score(truth_path, out_dir, name):
    truth = json.load(open(truth_path))
    try:
        out = json.load(open(os.path.join(out_dir, "summary.json")))
    except (OSError, ValueError):
        out = {"result": "no summary", "warnings": []}
    stride = out.get("frame_stride") or 1
    balls = {p["frame"]: p["ball"] for p in truth["per_frame"]}
    # Presented frame F shows clip frame 1 + (F - 1) * stride; the truth's frame 1 is the file's first.
    def clip_frame(presented):
        return 1 + int(round((presented - 1) * stride))
    visible = set()
    for f, b in balls.items():
        if b and b.get("visible") and (f - 1) % stride == 0:
            visible.add(f)
    on, off = set(), 0
    for frame, x, y in read_nodes(os.path.join(out_dir, "node_information.txt")):
        c = clip_frame(frame)
        b = balls.get(c)
        if b and b.get("visible") and math.hypot(x - b["x"], y - b["y"]) <= b["r_px"] + 2:
            on.add(c)
        else:
            off += 1
    row = {
        "name": name, "result": out.get("result"), "visible": len(visible), "on": len(on & visible), "off": off,
        "release_err": None, "plate_err": None, "release_in": None, "plate_in": None,
        "release_dt": None, "plate_dt": None, "fps": truth["fps"], "view": truth.get("scene"),
        "warnings": out.get("warnings") or [],
    }
    tr, tp = truth["release"]["speed_mps"], truth["plate"]["speed_mps"]
    if out.get("release_speed_mps") is not None:
        row["release_err"] = (out["release_speed_mps"] / tr - 1) * 100
        row["plate_err"] = (out["plate_speed_mps"] / tp - 1) * 100
        lo, hi = out["release_speed_mps_range"]
        row["release_in"] = lo is not None and hi is not None and lo <= tr <= hi
        lo, hi = out["plate_speed_mps_range"]
        row["plate_in"] = lo is not None and hi is not None and lo <= tp <= hi
        fps = truth["fps"]
        row["release_dt"] = (out["release_seconds"] - truth["release"]["t_s"]) * fps
        row["plate_dt"] = (out["plate_seconds"] - truth["plate"]["t_s"]) * fps
    return row


def fmt(v, form):
    return "-" if v is None else format(v, form)


def line(r):
    yes = {True: "yes", False: "NO", None: "-"}
    return "\t".join([
        r["name"], str(r["result"]), f'{r["on"]}/{r["visible"]}', str(r["off"]),
        fmt(r["release_err"], "+.1f"), fmt(r["plate_err"], "+.1f"),
        yes[r["release_in"]] + "/" + yes[r["plate_in"]],
        fmt(r["release_dt"], "+.1f") + "/" + fmt(r["plate_dt"], "+.1f"),
        "; ".join(r["warnings"]) or "-",
    ])


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    r = score(sys.argv[1], sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else os.path.basename(sys.argv[2]))
    if os.environ.get("SCORE_JSON"):
        print(json.dumps(r))
    else:
        print(line(r))
