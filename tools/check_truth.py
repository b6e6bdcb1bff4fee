#!/usr/bin/env python3
"""Check a rendered clip's truth against its pixels.

For each flight frame asked for (default: every visible one) the decoded frame is searched near the
truth's centre for the ball's blob (pixels brighter and whiter than the window's border); the blob's
weighted centroid is compared with the truth. With --overlay DIR each checked frame is also written
as a PNG with the truth's centre marked (a red cross) and the blob's centroid (a cyan dot).

    tools/check_truth.py /work/rendered-own/own_bc30/own_bc30.mp4 [--frames 14,20] [--overlay /tmp/ov]

Needs only ffmpeg and Python's standard library.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys


def decode(video, width, height):
    raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", video, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         check=True, stdout=subprocess.PIPE).stdout
    size = width * height * 3
    return [raw[i:i + size] for i in range(0, len(raw) - size + 1, size)]


def luma(buf, width, col, row):
    i = (row * width + col) * 3
    r, g, b = buf[i], buf[i + 1], buf[i + 2]
    return 0.299 * r + 0.587 * g + 0.114 * b, max(r, g, b) - min(r, g, b)


def find_blob(buf, width, height, x, y, r_px, magenta=False):
    """The ball's centroid near program point (x, y), in program coordinates, or None.

    magenta: the ball of a --flat-ball render, a colour nothing else in the scene has."""
    col0, row0 = int(x), int(height - y)
    half = int(max(5, 2 * r_px + 4))
    c_lo, c_hi = max(0, col0 - half), min(width - 1, col0 + half)
    r_lo, r_hi = max(0, row0 - half), min(height - 1, row0 + half)
    border = []
    for c in range(c_lo, c_hi + 1):
        border.append(luma(buf, width, c, r_lo)[0])
        border.append(luma(buf, width, c, r_hi)[0])
    for r in range(r_lo, r_hi + 1):
        border.append(luma(buf, width, c_lo, r)[0])
        border.append(luma(buf, width, c_hi, r)[0])
    bg = statistics.median(border)
    lit = {}
    for r in range(r_lo, r_hi + 1):
        for c in range(c_lo, c_hi + 1):
            if magenta:
                i = (r * width + c) * 3
                w = min(buf[i], buf[i + 2]) - buf[i + 1]
                if w > 30:
                    lit[(c, r)] = w
                continue
            lum, sat = luma(buf, width, c, r)
            if lum - bg > 14 and sat < 80:
                lit[(c, r)] = lum - bg
    if not lit:
        return None
    # the lit patch nearest the truth's centre, grown pixel by pixel: a white figure beside the ball
    # is a different patch unless it touches it
    seed = min(lit, key=lambda p: (p[0] + 0.5 - x) ** 2 + (height - p[1] - 0.5 - y) ** 2)
    patch, todo = {seed}, [seed]
    while todo:
        c, r = todo.pop()
        for n in ((c + 1, r), (c - 1, r), (c, r + 1), (c, r - 1)):
            if n in lit and n not in patch:
                patch.add(n)
                todo.append(n)
    sw = sum(lit[p] for p in patch)
    sx = sum(lit[p] * (p[0] + 0.5) for p in patch)
    sy = sum(lit[p] * (height - p[1] - 0.5) for p in patch)
    return sx / sw, sy / sw, len(patch)


def write_overlay(path, buf, width, height, marks):
    img = bytearray(buf)

    def put(c, r, rgb):
        if 0 <= c < width and 0 <= r < height:
            i = (r * width + c) * 3
            img[i:i + 3] = bytes(rgb)

    for (x, y), kind in marks:
        c, r = int(x), int(height - y)
        if kind == "truth":
            for d in range(-9, 10):
                if abs(d) > 3:
                    put(c + d, r, (255, 0, 0))
                    put(c, r + d, (255, 0, 0))
        else:
            put(c, r, (0, 255, 255))
    ppm = b"P6 %d %d 255\n" % (width, height) + bytes(img)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "ppm_pipe", "-i", "-", path], input=ppm, check=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("video")
    ap.add_argument("--frames", default=None, help="comma-separated frames (1 = first); default every visible one")
    ap.add_argument("--overlay", default=None, help="folder for PNGs with the truth marked")
    ap.add_argument("--image", default=None,
                    help="check this PNG, a frame rendered with --flat-ball (a magenta ball), instead of the video; "
                         "give its frame with --frames")
    ap.add_argument("--tolerance", type=float, default=1.5, help="px the blob may sit from the truth")
    args = ap.parse_args()
    truth = json.load(open(args.video + ".truth.json"))
    W, H = truth["width"], truth["height"]
    if args.image:
        one = decode(args.image, W, H)[0]
        frames = [one] * truth["frames"]
    else:
        frames = decode(args.video, W, H)
    if not args.image and len(frames) != truth["frames"]:
        print("the video has %d frames, the truth %d" % (len(frames), truth["frames"]))
    entries = {e["frame"]: e for e in truth["per_frame"]}
    wanted = [int(f) for f in args.frames.split(",")] if args.frames else \
        [f for f, e in entries.items() if e["ball"] and e["ball"]["visible"]]
    if args.overlay:
        os.makedirs(args.overlay, exist_ok=True)
    errors = []
    for f in wanted:
        e = entries[f]
        spot = e["ball"] or e.get("ball_in_glove") or e.get("ball_in_hand_or_glove")
        r_px = (e["ball"] or {}).get("r_px", 3.0)
        blob = find_blob(frames[f - 1], W, H, spot["x"], spot["y"], r_px, magenta=bool(args.image))
        marks = [((spot["x"], spot["y"]), "truth")]
        if blob:
            dx, dy = blob[0] - spot["x"], blob[1] - spot["y"]
            marks.append(((blob[0], blob[1]), "blob"))
            if e["ball"]:
                errors.append((dx * dx + dy * dy) ** 0.5)
            print("frame %4d  truth (%.1f, %.1f)  blob (%.1f, %.1f)  off %+.2f %+.2f px  %d px lit%s" %
                  (f, spot["x"], spot["y"], blob[0], blob[1], dx, dy, blob[2],
                   "" if e["ball"] and e["ball"]["visible"] else "  (hidden or at rest)"))
        else:
            print("frame %4d  truth (%.1f, %.1f)  no blob" % (f, spot["x"], spot["y"]))
        if args.overlay:
            write_overlay(os.path.join(args.overlay, "%04d.png" % f), frames[f - 1], W, H, marks)
    if errors:
        errors.sort()
        med = errors[len(errors) // 2]
        print("%d frames: median offset %.2f px, worst %.2f px" % (len(errors), med, errors[-1]))
        return 0 if med <= args.tolerance else 1
    return 1


if __name__ == "__main__":
    sys.exit(main())
