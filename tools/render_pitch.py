"""Render one pitched baseball with Blender's Cycles path tracer and write its truth.

Run headless:
    blender -b --factory-startup -noaudio -t 6 --python tools/render_pitch.py -- \
        --name bc30_a --view broadcast --rate 29.97 --out /work/rendered-own

The world: the rubber's front edge at Y = 0, the plate's back point at Y = 18.44 m
(its front edge at 18.008 m), X to the pitcher's right, Z up from the plate's level.
The ball's flight comes from the physics below, integrated at 1 kHz from the release;
Blender only draws it. The truth projects the same positions with Blender's own camera
and casts a ray per frame from the camera to the ball to say whether a figure hides it.
"""
import argparse
import json
import math
import os
import random
import subprocess
import sys
import time

import bpy
import bmesh
from mathutils import Vector, Matrix, Quaternion
from bpy_extras.object_utils import world_to_camera_view

G = 9.81
CD = 0.35
MASS = 0.145
RADIUS = 0.0366
RHO = 1.2
AREA = math.pi * RADIUS * RADIUS
DT = 0.001
PLATE_BACK_Y = 18.44
PLATE_FRONT_Y = PLATE_BACK_Y - 0.4318
GLOVE_Y = 18.79
MOUND_CENTRE_Y = 0.46
MOUND_RADIUS = 2.74
MOUND_HEIGHT = 0.254

# day: a high white sun; evening: a low orange one, long shadows, a dimmer sky
LIGHTS = {
    "day": {"sun_elevation_deg": (48, 62), "sun_azimuth_deg": (-150, -110), "sun": 4.5,
            "sun_colour": (1.0, 0.97, 0.92), "sky_light": 0.35, "sky_seen": 1.6, "turbidity": 2.5, "exposure": 0.0},
    "evening": {"sun_elevation_deg": (8, 13), "sun_azimuth_deg": (-160, -120), "sun": 2.2,
                "sun_colour": (1.0, 0.62, 0.35), "sky_light": 0.25, "sky_seen": 1.0, "turbidity": 5.0, "exposure": 0.4},
}


# ---------------------------------------------------------------- options

def parse_args(argv):
    p = argparse.ArgumentParser(prog="render_pitch.py")
    p.add_argument("--name", required=True)
    p.add_argument("--out", default="/work/rendered-own", help="folder; the clip goes to OUT/NAME/")
    p.add_argument("--view", choices=["broadcast", "bullpen"], default="broadcast")
    p.add_argument("--rate", default="29.97", help="29.97, 59.94, 30, 60, 120, 240 or N/D")
    p.add_argument("--size", default="1280x720")
    p.add_argument("--shutter", type=float, default=None, help="exposure in seconds (default 1/500)")
    p.add_argument("--container", choices=["mp4", "mov"], default="mp4")
    p.add_argument("--speed", type=float, default=37.0, help="release speed, m/s")
    p.add_argument("--spin", type=float, default=2200.0, help="backspin, rpm")
    p.add_argument("--spin-tilt", type=float, default=30.0,
                   help="degrees the spin axis leans so the lift runs to the arm side")
    p.add_argument("--release", default="0.42,1.40,1.78", help="release point X,Y,Z in m")
    p.add_argument("--target", default="0.0,0.75", help="X,Z where the pitch crosses the plate's front edge")
    p.add_argument("--lead", type=float, default=0.2, help="seconds of clip before the release")
    p.add_argument("--tail", type=float, default=0.1, help="seconds of clip after the catch")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--cam-back", type=float, default=None,
                   help="broadcast: metres behind the plate; bullpen: metres behind the rubber")
    p.add_argument("--cam-side", type=float, default=None, help="camera X in m")
    p.add_argument("--cam-height", type=float, default=None, help="camera Z in m")
    p.add_argument("--f-px", type=float, default=None, help="broadcast focal length in px at 1280 wide")
    p.add_argument("--zoom", type=float, default=1.0, help="bullpen phone zoom: 1, 2 or 3")
    p.add_argument("--light", choices=["day", "evening"], default="day")
    p.add_argument("--samples", type=int, default=16)
    p.add_argument("--animated-noise", action="store_true",
                   help="a fresh path-tracing noise pattern every frame (larger files); by default the pattern "
                        "stays put where the picture does")
    p.add_argument("--hide", choices=["none", "glove", "batter"], default="none",
                   help="glove: the glove closes over the caught ball; batter: a bunt stance, bat over the plate")
    p.add_argument("--glove-moves", action="store_true", help="the catcher's glove travels to the catch and recoils")
    p.add_argument("--shadow-path", action="store_true", help="a shadow falls across part of the path")
    p.add_argument("--white-behind", action="store_true",
                   help="a batter in white stands behind the release point in the picture")
    p.add_argument("--keep-frames", action="store_true")
    p.add_argument("--flat-ball", action="store_true",
                   help="a self-lit magenta ball of even brightness, to check the projection against the pixels")
    p.add_argument("--frames-only", type=str, default=None, help="render only these frames, e.g. 1,14")
    return p.parse_args(argv)


def parse_rate(text):
    table = {"29.97": (30000, 1001), "59.94": (60000, 1001), "23.976": (24000, 1001)}
    if text in table:
        return table[text]
    if "/" in text:
        n, d = text.split("/")
        return int(n), int(d)
    return int(round(float(text))), 1


def vec3(text):
    a = [float(v) for v in text.split(",")]
    return Vector(a)


# ---------------------------------------------------------------- physics

def accel(v, spin_axis, omega):
    speed = v.length
    drag = -0.5 * RHO * CD * AREA * speed / MASS * v
    if omega > 0 and speed > 0:
        cl = 0.75 * RADIUS * omega / speed
        lift_dir = spin_axis.cross(v).normalized()
        lift = 0.5 * RHO * cl * AREA * speed * speed / MASS * lift_dir
    else:
        lift = Vector((0, 0, 0))
    return drag + lift + Vector((0, 0, -G))


def integrate(p0, v0, spin_axis, omega, y_stop):
    """RK4 at 1 kHz from the release until the ball passes y_stop; a list of (t, p, v)."""
    out = [(0.0, p0.copy(), v0.copy())]
    p, v, t = p0.copy(), v0.copy(), 0.0
    while p.y < y_stop + 0.5 and t < 3.0:
        k1v = accel(v, spin_axis, omega); k1p = v
        k2v = accel(v + k1v * (DT / 2), spin_axis, omega); k2p = v + k1v * (DT / 2)
        k3v = accel(v + k2v * (DT / 2), spin_axis, omega); k3p = v + k2v * (DT / 2)
        k4v = accel(v + k3v * DT, spin_axis, omega); k4p = v + k3v * DT
        p = p + (k1p + 2 * k2p + 2 * k3p + k4p) * (DT / 6)
        v = v + (k1v + 2 * k2v + 2 * k3v + k4v) * (DT / 6)
        t += DT
        out.append((t, p.copy(), v.copy()))
    return out


def crossing(track, y):
    """Time, position and velocity where the track crosses depth y (linear between the 1 ms steps)."""
    for (t0, p0, v0), (t1, p1, v1) in zip(track, track[1:]):
        if p0.y <= y <= p1.y:
            a = (y - p0.y) / (p1.y - p0.y)
            return t0 + a * (t1 - t0), p0.lerp(p1, a), v0.lerp(v1, a)
    raise ValueError("the track never reaches y=%.2f" % y)


def sample(track, t):
    i = min(int(t / DT), len(track) - 2)
    t0, p0, v0 = track[i]
    t1, p1, v1 = track[i + 1]
    a = (t - t0) / (t1 - t0)
    return p0.lerp(p1, a), v0.lerp(v1, a)


def spin_axis_for(tilt_deg):
    phi = math.radians(tilt_deg)
    return Vector((math.cos(phi), 0.0, -math.sin(phi)))


def aim(release, speed, spin_axis, omega, target):
    """Release angles that carry the pitch through (target.x, target.z) at the plate's front edge."""
    yaw, pitch = 0.0, 0.0
    for _ in range(30):
        v0 = Vector((math.sin(yaw) * math.cos(pitch), math.cos(yaw) * math.cos(pitch), math.sin(pitch))) * speed
        tr = integrate(release, v0, spin_axis, omega, PLATE_FRONT_Y)
        _, p, _ = crossing(tr, PLATE_FRONT_Y)
        ex, ez = target[0] - p.x, target[1] - p.z
        if abs(ex) < 1e-4 and abs(ez) < 1e-4:
            break
        dist = PLATE_FRONT_Y - release.y
        yaw += ex / dist
        pitch += ez / dist
    return v0


# ---------------------------------------------------------------- scene helpers

def material(name, rgb, rough=0.8, emission=None):
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    bsdf = m.node_tree.nodes["Principled BSDF"]
    bsdf.inputs["Base Color"].default_value = (*rgb, 1.0)
    bsdf.inputs["Roughness"].default_value = rough
    bsdf.inputs["Specular"].default_value = 0.2
    return m


def striped_grass(name, a, b, stripe_m, axis):
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    nt = m.node_tree
    bsdf = nt.nodes["Principled BSDF"]
    bsdf.inputs["Roughness"].default_value = 0.95
    bsdf.inputs["Specular"].default_value = 0.1
    tc = nt.nodes.new("ShaderNodeTexCoord")
    sep = nt.nodes.new("ShaderNodeSeparateXYZ")
    div = nt.nodes.new("ShaderNodeMath"); div.operation = "DIVIDE"; div.inputs[1].default_value = 2 * stripe_m
    flo = nt.nodes.new("ShaderNodeMath"); flo.operation = "FRACT"
    mod = nt.nodes.new("ShaderNodeMath"); mod.operation = "GREATER_THAN"; mod.inputs[1].default_value = 0.5
    noise = nt.nodes.new("ShaderNodeTexNoise"); noise.inputs["Scale"].default_value = 40.0
    mix = nt.nodes.new("ShaderNodeMixRGB")
    mix.inputs[1].default_value = (*a, 1)
    mix.inputs[2].default_value = (*b, 1)
    mix2 = nt.nodes.new("ShaderNodeMixRGB"); mix2.blend_type = "MULTIPLY"; mix2.inputs[0].default_value = 0.25
    nt.links.new(tc.outputs["Object"], sep.inputs[0])
    nt.links.new(sep.outputs[axis], div.inputs[0])
    nt.links.new(div.outputs[0], flo.inputs[0])
    nt.links.new(flo.outputs[0], mod.inputs[0])
    nt.links.new(mod.outputs[0], mix.inputs[0])
    nt.links.new(mix.outputs[0], mix2.inputs[1])
    nt.links.new(noise.outputs["Color"], mix2.inputs[2])
    nt.links.new(mix2.outputs[0], bsdf.inputs["Base Color"])
    return m


def noisy(name, rgb, scale, amount, rough=0.9):
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    nt = m.node_tree
    bsdf = nt.nodes["Principled BSDF"]
    bsdf.inputs["Roughness"].default_value = rough
    bsdf.inputs["Specular"].default_value = 0.1
    noise = nt.nodes.new("ShaderNodeTexNoise"); noise.inputs["Scale"].default_value = scale
    mix = nt.nodes.new("ShaderNodeMixRGB"); mix.blend_type = "MULTIPLY"; mix.inputs[0].default_value = amount
    mix.inputs[1].default_value = (*rgb, 1)
    nt.links.new(noise.outputs["Color"], mix.inputs[2])
    nt.links.new(mix.outputs[0], bsdf.inputs["Base Color"])
    return m


def crowd(name, seed):
    """Seats and static spectators: a Voronoi of pale and coloured cells."""
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    nt = m.node_tree
    bsdf = nt.nodes["Principled BSDF"]
    bsdf.inputs["Roughness"].default_value = 0.9
    vor = nt.nodes.new("ShaderNodeTexVoronoi"); vor.inputs["Scale"].default_value = 2.2
    geo = nt.nodes.new("ShaderNodeNewGeometry")
    off = nt.nodes.new("ShaderNodeVectorMath"); off.operation = "ADD"
    off.inputs[1].default_value = (seed, seed * 2, 0)
    nt.links.new(geo.outputs["Position"], off.inputs[0])
    nt.links.new(off.outputs[0], vor.inputs["Vector"])
    ramp = nt.nodes.new("ShaderNodeValToRGB")
    els = ramp.color_ramp.elements
    els[0].position = 0.0; els[0].color = (0.55, 0.56, 0.58, 1)
    els[1].position = 1.0; els[1].color = (0.75, 0.74, 0.70, 1)
    for pos, col in [(0.2, (0.15, 0.2, 0.45, 1)), (0.35, (0.6, 0.58, 0.55, 1)), (0.5, (0.55, 0.15, 0.12, 1)),
                     (0.65, (0.7, 0.7, 0.72, 1)), (0.8, (0.25, 0.22, 0.2, 1))]:
        e = els.new(pos); e.color = col
    ramp.color_ramp.interpolation = "CONSTANT"
    nt.links.new(vor.outputs["Color"], ramp.inputs[0])
    sep = nt.nodes.new("ShaderNodeSeparateRGB")
    nt.links.new(vor.outputs["Color"], sep.inputs[0])
    nt.links.new(sep.outputs[0], ramp.inputs[0])
    nt.links.new(ramp.outputs[0], bsdf.inputs["Base Color"])
    return m


def add_box(name, centre, size, mat, coll):
    bpy.ops.mesh.primitive_cube_add(size=1.0, location=centre)
    o = bpy.context.active_object
    o.name = name
    o.scale = size
    o.data.materials.append(mat)
    move_to(o, coll)
    return o


def add_plane(name, centre, size, mat, coll, rot_z=0.0):
    bpy.ops.mesh.primitive_plane_add(size=1.0, location=centre, rotation=(0, 0, rot_z))
    o = bpy.context.active_object
    o.name = name
    o.scale = (size[0], size[1], 1)
    o.data.materials.append(mat)
    move_to(o, coll)
    return o


def add_disc(name, centre, radius, mat, coll, verts=96):
    bpy.ops.mesh.primitive_circle_add(vertices=verts, radius=radius, fill_type="NGON", location=centre)
    o = bpy.context.active_object
    o.name = name
    o.data.materials.append(mat)
    move_to(o, coll)
    return o


def add_ellipsoid(name, centre, radii, mat, coll, rot=(0, 0, 0)):
    bpy.ops.mesh.primitive_uv_sphere_add(segments=24, ring_count=12, radius=1.0, location=centre, rotation=rot)
    o = bpy.context.active_object
    o.name = name
    o.scale = radii
    o.data.materials.append(mat)
    bpy.ops.object.shade_smooth()
    move_to(o, coll)
    return o


def add_limb(name, a, b, radius, mat, coll):
    """A cylinder from point a to point b."""
    a, b = Vector(a), Vector(b)
    d = b - a
    bpy.ops.mesh.primitive_cylinder_add(vertices=16, radius=radius, depth=d.length, location=(a + b) / 2)
    o = bpy.context.active_object
    o.name = name
    o.rotation_mode = "QUATERNION"
    o.rotation_quaternion = Vector((0, 0, 1)).rotation_difference(d.normalized())
    o.data.materials.append(mat)
    bpy.ops.object.shade_smooth()
    move_to(o, coll)
    return o


def move_to(o, coll):
    for c in o.users_collection:
        c.objects.unlink(o)
    coll.objects.link(o)


def hide_from_camera(o):
    o.visible_camera = False
    o.visible_diffuse = False
    o.visible_glossy = False
    o.visible_transmission = False


def key_location(o, samples, fps):
    """samples: [(t, Vector)]; keys at fractional frames so motion blur sees the path within a frame."""
    o.animation_data_create()
    act = bpy.data.actions.new(o.name + "_loc")
    o.animation_data.action = act
    for i in range(3):
        fc = act.fcurves.new("location", index=i)
        fc.keyframe_points.add(len(samples))
        co = []
        for t, p in samples:
            co += [1.0 + t * fps, p[i]]
        fc.keyframe_points.foreach_set("co", co)
        for k in fc.keyframe_points:
            k.interpolation = "LINEAR"
        fc.update()


def key_axis_angle(o, samples, axis, fps):
    o.rotation_mode = "AXIS_ANGLE"
    o.animation_data_create()
    act = bpy.data.actions.new(o.name + "_rot")
    o.animation_data.action = act
    vals = [[a, axis.x, axis.y, axis.z] for _, a in samples]
    for i in range(4):
        fc = act.fcurves.new("rotation_axis_angle", index=i)
        fc.keyframe_points.add(len(samples))
        co = []
        for (t, _), v in zip(samples, vals):
            co += [1.0 + t * fps, v[i]]
        fc.keyframe_points.foreach_set("co", co)
        for k in fc.keyframe_points:
            k.interpolation = "LINEAR"
        fc.update()


def key_scale(o, samples, fps):
    o.animation_data_create()
    act = o.animation_data.action or bpy.data.actions.new(o.name + "_scale")
    o.animation_data.action = act
    for i in range(3):
        fc = act.fcurves.new("scale", index=i)
        for t, s in samples:
            k = fc.keyframe_points.insert(1.0 + t * fps, s[i])
            k.interpolation = "LINEAR"


def mound_z(x, y):
    r = math.hypot(x, y - MOUND_CENTRE_Y)
    if r >= MOUND_RADIUS:
        return 0.0
    top = 0.75
    if r <= top:
        return MOUND_HEIGHT
    return MOUND_HEIGHT * (MOUND_RADIUS - r) / (MOUND_RADIUS - top)


# ---------------------------------------------------------------- the field

def build_field(coll, rng):
    grass = striped_grass("grass", (0.09, 0.24, 0.05), (0.15, 0.35, 0.09), 4.6, 1)
    infield_grass = striped_grass("infield_grass", (0.10, 0.26, 0.06), (0.15, 0.34, 0.09), 3.0, 0)
    dirt = noisy("dirt", (0.45, 0.30, 0.18), 60.0, 0.3)
    chalk = material("chalk", (0.85, 0.85, 0.83), 0.9)
    rubber_white = material("rubber", (0.9, 0.9, 0.88), 0.6)
    wall = material("wall", (0.06, 0.16, 0.10), 0.8)
    concrete = noisy("concrete", (0.62, 0.61, 0.58), 8.0, 0.15)

    add_plane("ground", (0, 10, 0), (400, 400), grass, coll)
    # infield skin: a dirt ring 95 ft from the rubber, the grass square inside it
    add_disc("infield_dirt", (0, MOUND_CENTRE_Y, 0.002), 28.96, dirt, coll)
    diag = 27.43 * 0.70
    sq = add_plane("infield_grass", (0, PLATE_BACK_Y - 27.43 * math.sqrt(0.5), 0.004), (diag * 1.3, diag * 1.3),
                   infield_grass, coll, rot_z=math.radians(45))
    # base paths cross the grass square's corners
    for sx in (-1, 1):
        mid = Vector((sx * 27.43 * math.sqrt(0.5) / 2, PLATE_BACK_Y - 27.43 * math.sqrt(0.5) / 2, 0.006))
        add_plane("basepath", mid, (1.1, 27.43), dirt, coll, rot_z=math.radians(-45 * sx))
    add_disc("home_circle", (0, PLATE_BACK_Y - 0.3, 0.008), 3.96, dirt, coll)
    # the mound: a flat-topped cone
    bpy.ops.mesh.primitive_cone_add(vertices=96, radius1=MOUND_RADIUS, radius2=0.75, depth=MOUND_HEIGHT,
                                    location=(0, MOUND_CENTRE_Y, MOUND_HEIGHT / 2))
    mound = bpy.context.active_object
    mound.name = "mound"
    mound.data.materials.append(dirt)
    move_to(mound, coll)
    add_box("rubber", (0, -0.0762, MOUND_HEIGHT + 0.01), (0.61, 0.152, 0.03), rubber_white, coll)
    # home plate: a pentagon, 17 in across, its point at the back
    bm = bmesh.new()
    w = 0.2159
    pts = [(-w, PLATE_FRONT_Y), (w, PLATE_FRONT_Y), (w, PLATE_FRONT_Y + w), (0, PLATE_BACK_Y), (-w, PLATE_FRONT_Y + w)]
    vs = [bm.verts.new((x, y, 0.012)) for x, y in pts]
    bm.faces.new(vs)
    me = bpy.data.meshes.new("plate")
    bm.to_mesh(me)
    plate = bpy.data.objects.new("plate", me)
    plate.data.materials.append(rubber_white)
    coll.objects.link(plate)
    # chalk: batter's boxes (4 ft x 6 ft, 6 in from the plate), the catcher's box, the foul lines
    line = 0.0762
    box_cx = w + 0.1524 + 0.6096
    box_cy = PLATE_FRONT_Y + w / 2 + 0.0
    for sx in (-1, 1):
        cx = sx * box_cx
        add_plane("box_in", (cx - sx * 0.6096, box_cy, 0.01), (line, 1.829), chalk, coll)
        add_plane("box_out", (cx + sx * 0.6096, box_cy, 0.01), (line, 1.829), chalk, coll)
        add_plane("box_front", (cx, box_cy - 0.9144, 0.01), (1.219, line), chalk, coll)
        add_plane("box_back", (cx, box_cy + 0.9144, 0.01), (1.219, line), chalk, coll)
        # foul line from the plate's back point out to the field at 45 degrees
        d = Vector((sx * math.sqrt(0.5), -math.sqrt(0.5), 0))
        start = Vector((0, PLATE_BACK_Y, 0.01)) + d * 1.2
        add_plane("foul_line", start + d * 60, (line, 120), chalk, coll, rot_z=math.radians(-45 * sx))
    # the backstop wall 60 ft behind the plate and stands above it
    back = PLATE_BACK_Y + 18.3
    add_box("backstop", (0, back + 0.3, 1.0), (70, 0.6, 2.0), wall, coll)
    seats = crowd("stands", rng.random() * 10)
    for i in range(14):
        y = back + 0.6 + i * 0.9
        z = 2.0 + i * 0.5
        add_box("stand_%d" % i, (0, y + 0.45, z / 2), (80, 0.9, z), seats, coll)
    add_box("stand_roof_wall", (0, back + 14.5, 6), (80, 1.0, 14.0), concrete, coll)
    # side stands along the lines so a wide phone view sees no void
    for sx in (-1, 1):
        for i in range(8):
            x = sx * (24 + i * 0.9)
            add_box("side_stand", (x, PLATE_BACK_Y - 15, (3 + i * 0.5) / 2), (0.9, 80, 3 + i * 0.5), seats, coll)
        add_box("side_wall", (sx * 23.5, PLATE_BACK_Y - 15, 1.2), (0.5, 80, 2.4), wall, coll)


# ---------------------------------------------------------------- figures

def build_pitcher(coll, release, uniform, skin, cap_mat, shoulder, rng):
    foot_back = Vector((0.05, -0.05, MOUND_HEIGHT))
    foot_front = Vector((-0.15, 1.25, mound_z(-0.15, 1.25)))
    hips = Vector((0.0, 0.55, MOUND_HEIGHT + 0.80))
    chest = Vector((shoulder.x - 0.22, shoulder.y - 0.15, shoulder.z - 0.12))
    head = Vector((chest.x - 0.08, chest.y + 0.08, shoulder.z + 0.22))
    parts = []
    parts.append(add_ellipsoid("p_torso", (hips + chest) / 2 + Vector((0, 0, 0.05)), (0.21, 0.15, 0.36), uniform, coll,
                               rot=(math.radians(-20), math.radians(-12), 0)))
    parts.append(add_ellipsoid("p_head", head, (0.10, 0.11, 0.12), skin, coll))
    parts.append(add_ellipsoid("p_cap", head + Vector((0, 0.02, 0.07)), (0.105, 0.12, 0.06), cap_mat, coll))
    parts.append(add_limb("p_leg_back_up", hips + Vector((0.1, -0.05, 0)), (0.12, 0.2, MOUND_HEIGHT + 0.42), 0.08, uniform, coll))
    parts.append(add_limb("p_leg_back_lo", (0.12, 0.2, MOUND_HEIGHT + 0.42), foot_back, 0.06, uniform, coll))
    knee = Vector((-0.12, 1.05, foot_front.z + 0.48))
    parts.append(add_limb("p_leg_front_up", hips + Vector((-0.1, 0.05, 0)), knee, 0.08, uniform, coll))
    parts.append(add_limb("p_leg_front_lo", knee, foot_front + Vector((0, 0, 0.05)), 0.06, uniform, coll))
    shoe = material("shoe", (0.04, 0.04, 0.05), 0.5)
    parts.append(add_ellipsoid("p_shoe_b", foot_back + Vector((0, 0.05, 0.04)), (0.05, 0.14, 0.04), shoe, coll))
    parts.append(add_ellipsoid("p_shoe_f", foot_front + Vector((0, 0.05, 0.04)), (0.05, 0.14, 0.04), shoe, coll))
    # glove arm tucked in front of the chest
    gsh = Vector((chest.x - 0.25, chest.y, shoulder.z - 0.05))
    gel = gsh + Vector((-0.05, 0.25, -0.2))
    parts.append(add_limb("p_garm_up", gsh, gel, 0.045, uniform, coll))
    parts.append(add_limb("p_garm_lo", gel, gel + Vector((0.18, 0.05, 0.05)), 0.04, uniform, coll))
    glove = material("p_glove", (0.08, 0.05, 0.03), 0.6)
    parts.append(add_ellipsoid("p_glove", gel + Vector((0.2, 0.06, 0.06)), (0.07, 0.05, 0.1), glove, coll))
    return parts, {"foot": (foot_back + foot_front) / 2, "head": head + Vector((0, 0, 0.13))}


def build_arm(coll, shoulder, release, uniform, skin):
    """The throwing arm: a cylinder from the shoulder to the fingertips, an object whose origin is the shoulder."""
    d = release - shoulder
    L = d.length
    me = bpy.data.meshes.new("arm")
    bm = bmesh.new()
    bmesh.ops.create_cone(bm, cap_ends=True, segments=16, radius1=0.05, radius2=0.04, depth=L - 0.05)
    bmesh.ops.translate(bm, verts=bm.verts, vec=(0, 0, (L - 0.05) / 2))
    rot = Vector((0, 0, 1)).rotation_difference(d.normalized()).to_matrix().to_4x4()
    bm.transform(rot)
    bm.to_mesh(me)
    arm = bpy.data.objects.new("p_arm", me)
    arm.data.materials.append(uniform)
    coll.objects.link(arm)
    arm.location = shoulder
    me2 = bpy.data.meshes.new("hand")
    bm2 = bmesh.new()
    bmesh.ops.create_uvsphere(bm2, u_segments=12, v_segments=8, radius=0.045)
    bmesh.ops.translate(bm2, verts=bm2.verts, vec=d.normalized() * (L - 0.075))
    bm2.to_mesh(me2)
    hand = bpy.data.objects.new("p_hand", me2)
    hand.data.materials.append(skin)
    coll.objects.link(hand)
    hand.parent = arm
    return arm, hand


def build_catcher(coll, catch, gear, skin, mitt, x_offset):
    # crouched behind the plate, the glove at the catch point
    base = Vector((catch.x * 0.5 + x_offset, GLOVE_Y + 0.45, 0.0))
    parts = []
    hips = base + Vector((0, 0.15, 0.55))
    chest = base + Vector((0, 0.0, 0.85))
    head = base + Vector((0, -0.05, 1.12))
    parts.append(add_ellipsoid("c_torso", (hips + chest) / 2, (0.22, 0.17, 0.28), gear, coll, rot=(math.radians(15), 0, 0)))
    parts.append(add_ellipsoid("c_head", head, (0.12, 0.12, 0.13), gear, coll))
    for sx in (-1, 1):
        knee = base + Vector((sx * 0.28, -0.22, 0.45))
        foot = base + Vector((sx * 0.25, 0.2, 0.05))
        parts.append(add_limb("c_thigh", hips + Vector((sx * 0.12, 0, 0)), knee, 0.085, gear, coll))
        parts.append(add_limb("c_shin", knee, foot, 0.07, gear, coll))
    shoulder_g = chest + Vector((-0.2, 0, 0.1))
    shoulder_t = chest + Vector((0.2, 0, 0.1))
    parts.append(add_limb("c_tarm", shoulder_t, shoulder_t + Vector((0.1, -0.15, -0.35)), 0.045, gear, coll))
    return parts, shoulder_g, {"foot": base, "head": head + Vector((0, 0, 0.13))}


def build_glove(coll, mitt):
    """The mitt: a flattened ellipsoid whose pocket faces the pitcher, origin at the pocket."""
    me = bpy.data.meshes.new("mitt")
    bm = bmesh.new()
    bmesh.ops.create_uvsphere(bm, u_segments=20, v_segments=12, radius=1.0)
    bmesh.ops.scale(bm, vec=(0.13, 0.05, 0.15), verts=bm.verts)
    # the pocket sits a ball's radius in front of the leather
    bmesh.ops.translate(bm, verts=bm.verts, vec=(0, 0.05 + RADIUS * 0.6, 0.02))
    bm.to_mesh(me)
    o = bpy.data.objects.new("c_mitt", me)
    o.data.materials.append(mitt)
    coll.objects.link(o)
    return o


def build_umpire(coll, dark, skin, x):
    base = Vector((x, GLOVE_Y + 1.2, 0))
    parts = [add_ellipsoid("u_torso", base + Vector((0, 0, 1.15)), (0.24, 0.18, 0.32), dark, coll,
                           rot=(math.radians(20), 0, 0)),
             add_ellipsoid("u_head", base + Vector((0, -0.1, 1.52)), (0.11, 0.12, 0.13), dark, coll)]
    for sx in (-1, 1):
        parts.append(add_limb("u_leg", base + Vector((sx * 0.15, 0.1, 0.85)), base + Vector((sx * 0.3, 0.15, 0.05)),
                              0.08, dark, coll))
    return parts


def build_batter(coll, uniform, helmet, skin, bat_mat, x_box, bunt, bunt_z, bunt_y=0.0):
    side = 1 if x_box > 0 else -1
    base = Vector((x_box, PLATE_FRONT_Y - 0.45 if bunt else PLATE_FRONT_Y + 0.25, 0))
    parts = []
    hips = base + Vector((0, 0, 0.95))
    chest = base + Vector((-side * 0.05, -0.05, 1.35))
    head = base + Vector((-side * 0.08, -0.08, 1.72))
    parts.append(add_ellipsoid("b_torso", (hips + chest) / 2, (0.17, 0.22, 0.38), uniform, coll,
                               rot=(0, math.radians(-side * 8), 0)))
    parts.append(add_ellipsoid("b_head", head, (0.11, 0.11, 0.12), helmet, coll))
    for dy in (-0.3, 0.3):
        parts.append(add_limb("b_leg", hips + Vector((0, dy * 0.4, 0)), base + Vector((0, dy, 0.05)), 0.08, uniform, coll))
    if bunt:
        # squared round at the front of the box, the bat held level well in front of the plate and just
        # under the pitch: the ball clears it, and its later, lower positions are seen behind it
        hands = Vector((side * 0.35, bunt_y, bunt_z))
        tip = Vector((-side * 0.45, bunt_y - 0.05, bunt_z + 0.01))
        parts.append(add_limb("b_arm1", chest + Vector((side * 0.0, -0.15, 0)), hands, 0.045, uniform, coll))
        parts.append(add_limb("b_arm2", chest + Vector((-side * 0.1, -0.15, 0)), hands.lerp(tip, 0.35), 0.045, uniform, coll))
        parts.append(add_limb("b_bat", hands + (hands - tip).normalized() * 0.12, tip, 0.033, bat_mat, coll))
    else:
        hands = chest + Vector((side * 0.15, 0.2, 0.1))
        parts.append(add_limb("b_arm", chest + Vector((0, -0.1, 0)), hands, 0.045, uniform, coll))
        parts.append(add_limb("b_bat", hands, hands + Vector((side * 0.3, 0.35, 0.65)), 0.03, bat_mat, coll))
    return parts


# ---------------------------------------------------------------- camera

def look_at(cam, target):
    d = (target - cam.location).normalized()
    cam.rotation_mode = "QUATERNION"
    cam.rotation_quaternion = d.to_track_quat("-Z", "Y")


def place_camera(args, scene, W, H, rng):
    cam_data = bpy.data.cameras.new("cam")
    cam_data.sensor_fit = "HORIZONTAL"
    cam_data.sensor_width = 36.0
    cam_data.clip_start = 0.1
    cam_data.clip_end = 2000
    cam = bpy.data.objects.new("cam", cam_data)
    scene.collection.objects.link(cam)
    scene.camera = cam
    if args.view == "broadcast":
        back = args.cam_back if args.cam_back is not None else 125.0
        side = args.cam_side if args.cam_side is not None else -7.0
        height = args.cam_height if args.cam_height is not None else 7.0
        cam.location = Vector((side, PLATE_BACK_Y - back, height))
        f_px = (args.f_px if args.f_px else 18500.0) * W / 1280.0
        target = Vector((0.0, 15.5, 1.35))
    else:
        back = args.cam_back if args.cam_back is not None else 6.0
        side = args.cam_side if args.cam_side is not None else 0.9
        height = args.cam_height if args.cam_height is not None else 1.5
        cam.location = Vector((side, -back, height))
        hfov = math.radians(67.0)
        f_px = (W / 2) / math.tan(hfov / 2) * args.zoom
        # a phone's zoom narrows the field around the plate; the wide view frames the whole mound
        target = Vector((0.0, 12.0, 1.1)) if args.zoom == 1.0 else Vector((0.1, 14.0, 1.05))
    cam_data.lens = f_px * 36.0 / W
    look_at(cam, target)
    d = (target - cam.location)
    yaw = math.degrees(math.atan2(d.x, d.y))
    pitch = math.degrees(math.atan2(d.z, math.hypot(d.x, d.y)))
    info = {"position_m": [round(c, 3) for c in cam.location], "f_px": round(f_px, 2),
            "yaw_deg": round(yaw, 4), "pitch_deg": round(pitch, 4),
            "hfov_deg": round(math.degrees(2 * math.atan(W / 2 / f_px)), 3)}
    if args.view == "bullpen":
        info["zoom"] = args.zoom
    return cam, info, f_px


# ---------------------------------------------------------------- main

def main():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    args = parse_args(argv)
    rng = random.Random(args.seed)
    num, den = parse_rate(args.rate)
    fps = num / den
    W, H = [int(v) for v in args.size.split("x")]
    shutter = args.shutter if args.shutter else 1.0 / 500.0
    # the clip is made in a side folder and moved into place whole, so a reader never sees half a clip
    final_dir = os.path.join(args.out, args.name)
    out_dir = os.path.join(args.out, ".partial", args.name)
    os.makedirs(out_dir, exist_ok=True)
    frames_dir = os.path.join(out_dir, "frames")
    os.makedirs(frames_dir, exist_ok=True)
    video_name = "%s.%s" % (args.name, args.container)

    # ---- the flight
    release = vec3(args.release)
    tx, tz = [float(v) for v in args.target.split(",")]
    omega = args.spin * 2 * math.pi / 60
    axis = spin_axis_for(args.spin_tilt)
    v0 = aim(release, args.speed, axis, omega, (tx, tz))
    track = integrate(release, v0, axis, omega, GLOVE_Y)
    t_plate, p_plate, v_plate = crossing(track, PLATE_FRONT_Y)
    t_back, _, _ = crossing(track, PLATE_BACK_Y)
    t_end_rel, p_end, v_end = crossing(track, GLOVE_Y)
    spinless = integrate(release, v0, axis, 0.0, PLATE_FRONT_Y)
    _, p_plate0, _ = crossing(spinless, PLATE_FRONT_Y)
    t_rel = args.lead
    t_end = t_rel + t_end_rel
    duration = t_end + args.tail
    n_frames = int(math.floor(duration * fps)) + 1

    # ---- the scene
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    coll = scene.collection
    scene.render.engine = "CYCLES"
    scene.cycles.device = "CPU"
    scene.cycles.samples = args.samples
    scene.render.use_persistent_data = True
    scene.cycles.use_adaptive_sampling = False
    scene.cycles.use_denoising = False
    scene.cycles.max_bounces = 3
    scene.cycles.diffuse_bounces = 2
    scene.cycles.glossy_bounces = 1
    scene.cycles.transparent_max_bounces = 2
    scene.cycles.seed = args.seed
    scene.cycles.use_animated_seed = args.animated_noise
    scene.cycles.sample_clamp_indirect = 2.0
    scene.render.resolution_x = W
    scene.render.resolution_y = H
    scene.render.resolution_percentage = 100
    scene.render.fps = num
    scene.render.fps_base = den
    scene.render.use_motion_blur = True
    scene.render.motion_blur_shutter = shutter * fps
    scene.cycles.motion_blur_position = "CENTER"
    scene.render.image_settings.file_format = "PNG"
    scene.render.image_settings.color_mode = "RGB"
    scene.render.image_settings.color_depth = "8"
    scene.view_settings.view_transform = "Filmic"
    scene.view_settings.look = "Medium High Contrast"
    scene.frame_start = 1
    scene.frame_end = n_frames

    world = bpy.data.worlds.new("sky")
    scene.world = world
    world.use_nodes = True
    bg = world.node_tree.nodes["Background"]
    sky = world.node_tree.nodes.new("ShaderNodeTexSky")
    sky.sky_type = "HOSEK_WILKIE"
    world.node_tree.links.new(sky.outputs["Color"], bg.inputs["Color"])
    # the sky as the camera sees it is brighter than the light it lends the field
    lp = world.node_tree.nodes.new("ShaderNodeLightPath")
    bg_cam = world.node_tree.nodes.new("ShaderNodeBackground")
    world.node_tree.links.new(sky.outputs["Color"], bg_cam.inputs["Color"])
    mixs = world.node_tree.nodes.new("ShaderNodeMixShader")
    world.node_tree.links.new(lp.outputs["Is Camera Ray"], mixs.inputs[0])
    world.node_tree.links.new(bg.outputs[0], mixs.inputs[1])
    world.node_tree.links.new(bg_cam.outputs[0], mixs.inputs[2])
    out = world.node_tree.nodes["World Output"]
    world.node_tree.links.new(mixs.outputs[0], out.inputs["Surface"])

    sun_data = bpy.data.lights.new("sun", "SUN")
    light = LIGHTS[args.light]
    elev = math.radians(rng.uniform(*light["sun_elevation_deg"]))
    azim = math.radians(rng.uniform(*light["sun_azimuth_deg"]))
    sun_data.energy = light["sun"]
    sun_data.color = light["sun_colour"]
    bg.inputs["Strength"].default_value = light["sky_light"]
    bg_cam.inputs["Strength"].default_value = light["sky_seen"]
    sky.turbidity = light["turbidity"]
    scene.view_settings.exposure = light["exposure"]
    sun_data.angle = math.radians(0.53)
    sun = bpy.data.objects.new("sun", sun_data)
    coll.objects.link(sun)
    # direction from the scene toward the sun; the lamp shines along -Z
    to_sun = Vector((math.cos(elev) * math.sin(azim), math.cos(elev) * math.cos(azim), math.sin(elev)))
    sun.rotation_mode = "QUATERNION"
    sun.rotation_quaternion = (-to_sun).to_track_quat("-Z", "Y")
    sky.sun_direction = to_sun

    build_field(coll, rng)
    white = noisy("white_uniform", (0.86, 0.86, 0.84), 30.0, 0.06, 0.7)
    grey = noisy("grey_uniform", (0.45, 0.46, 0.48), 30.0, 0.06, 0.8)
    navy = material("navy", (0.04, 0.06, 0.15), 0.7)
    skin = material("skin", (0.55, 0.36, 0.25), 0.6)
    gear = material("catcher_gear", (0.08, 0.09, 0.12), 0.6)
    mitt_mat = material("mitt", (0.30, 0.15, 0.06), 0.55)
    bat_mat = material("bat", (0.55, 0.38, 0.2), 0.4)
    ball_mat = material("ball", (0.88, 0.87, 0.83), 0.45)
    if args.flat_ball:
        ball_mat = bpy.data.materials.new("flat_ball")
        ball_mat.use_nodes = True
        nt = ball_mat.node_tree
        em = nt.nodes.new("ShaderNodeEmission")
        em.inputs["Color"].default_value = (1.0, 0.0, 1.0, 1.0)
        em.inputs["Strength"].default_value = 3.0
        nt.links.new(em.outputs[0], nt.nodes["Material Output"].inputs["Surface"])

    # the throwing arm turns about an axis across the throw; the hand reaches the release point at the release
    shoulder = release + Vector((-0.30, -0.40, -0.38))
    arm_axis = Vector((-1.0, 0.0, -0.35)).normalized()
    arm_r = release - shoulder
    ang_rate = 0.85 * args.speed / arm_r.length
    A = 2.2

    def arm_angle(t):
        return A * math.tanh(ang_rate * (t - t_rel) / A)

    def hand_at(t):
        q = Quaternion(arm_axis, arm_angle(t))
        return shoulder + q @ arm_r

    pitcher_parts, pitcher_marks = build_pitcher(coll, release, white, skin, navy, shoulder, rng)
    arm, hand = build_arm(coll, shoulder, release, white, skin)

    catch = p_end.copy()
    catcher_parts, c_shoulder, catcher_marks = build_catcher(coll, catch, gear, skin, mitt_mat, 0.0)
    mitt = build_glove(coll, mitt_mat)
    umpire = build_umpire(coll, navy, skin, -0.35 if rng.random() < 0.5 else 0.3)

    batter_parts = []
    if args.hide == "batter" or args.white_behind or rng.random() < 0.7:
        bx = 0.2159 + 0.1524 + 0.55
        side = 1 if rng.random() < 0.6 else -1
        b_uniform = grey
        if args.white_behind:
            b_uniform = white
        bunt_y = PLATE_FRONT_Y - 0.95
        bunt_z = 0.0
        if args.hide == "batter":
            bunt_z = float(crossing(track, bunt_y)[1].z) - (RADIUS + 0.033 + 0.006)
        batter_parts = build_batter(coll, b_uniform, navy, skin, bat_mat, side * bx,
                                    args.hide == "batter", bunt_z, bunt_y)
    # a white batter behind the release point in the picture (placed after the camera is known)

    cam, cam_info, f_px = place_camera(args, scene, W, H, rng)
    if args.white_behind:
        for o in batter_parts:
            coll.objects.unlink(o)
            bpy.data.objects.remove(o)
        ray = (release - cam.location).normalized()
        s = (PLATE_FRONT_Y + 0.25 - cam.location.y) / ray.y
        hit = cam.location + ray * s
        bx = max(0.75, min(1.3, abs(hit.x))) * (1 if hit.x >= 0 else -1)
        batter_parts = build_batter(coll, white, navy, skin, bat_mat, bx, False, 0.0)

    # ---- motion: the ball in the hand, in flight, in the glove
    step = 0.001
    times = [i * step for i in range(int(duration / step) + 2)]
    glove_start = catch + Vector((0.22, 0.0, 0.18)) if args.glove_moves else catch
    recoil = Vector((0.03, 0.12, -0.08))

    def glove_at(t):
        if args.glove_moves:
            t0 = t_end - 0.30
            if t <= t0:
                return glove_start.copy()
            if t <= t_end:
                a = (t - t0) / 0.30
                a = a * a * (3 - 2 * a)
                return glove_start.lerp(catch, a)
            a = min(1.0, (t - t_end) / 0.12)
            return catch + recoil * (a * (2 - a))
        return catch.copy()

    def ball_at(t):
        if t < t_rel:
            return hand_at(t)
        if t <= t_end:
            return sample(track, t - t_rel)[0]
        return glove_at(t)

    ball_me = bpy.data.meshes.new("ball")
    bm = bmesh.new()
    bmesh.ops.create_uvsphere(bm, u_segments=24, v_segments=12, radius=RADIUS)
    bm.to_mesh(me := ball_me)
    ball = bpy.data.objects.new("ball", ball_me)
    ball.data.materials.append(ball_mat)
    for poly in ball.data.polygons:
        poly.use_smooth = True
    coll.objects.link(ball)
    ball.cycles.motion_steps = 3
    key_location(ball, [(t, ball_at(t)) for t in times], fps)
    key_axis_angle(arm, [(t, arm_angle(t)) for t in times], arm_axis, fps)
    arm.cycles.motion_steps = 3
    key_location(mitt, [(t, glove_at(t)) for t in times[::5]], fps)

    if args.hide == "glove":
        # the webbing folds over the ball as it closes, within a frame of the catch
        flap_me = bpy.data.meshes.new("flap")
        bm = bmesh.new()
        bmesh.ops.create_uvsphere(bm, u_segments=16, v_segments=8, radius=1.0)
        bmesh.ops.scale(bm, vec=(0.09, 0.025, 0.10), verts=bm.verts)
        bm.to_mesh(flap_me)
        flap = bpy.data.objects.new("c_flap", flap_me)
        flap.data.materials.append(mitt_mat)
        coll.objects.link(flap)
        flap.parent = mitt
        flap.location = (0.0, -0.09, 0.0)
        key_scale(flap, [(0.0, (0.01, 0.01, 0.01)), (t_end - 0.002, (0.01, 0.01, 0.01)),
                         (t_end + 0.02, (1, 1, 1)), (duration + 1, (1, 1, 1))], fps)

    if args.shadow_path:
        # something off the picture (a light tower, the stands' roof) shades the middle of the path
        # a level slab high along the sun's ray: its shadow covers about 5 m of the path
        mid = sample(track, 0.5 * t_plate)[0]
        blocker = add_box("shade", mid + to_sun * (20.0 / to_sun.z), (8.0, 5.0, 0.2),
                          material("shade", (0.1, 0.1, 0.1)), coll)
        hide_from_camera(blocker)

    # ---- the truth: Blender's own projection and a ray cast against everything but the ball
    depsgraph = bpy.context.evaluated_depsgraph_get()

    def project(p):
        c = world_to_camera_view(scene, cam, p)
        return c.x * W, c.y * H, c.z

    cam_mat_inv = cam.matrix_world.inverted()

    def r_px_at(p):
        depth = -(cam_mat_inv @ p).z
        return f_px * RADIUS / depth

    def visible_at(t, p):
        scene.frame_set(int(math.floor(1 + t * fps)), subframe=(1 + t * fps) % 1.0)
        dg = bpy.context.evaluated_depsgraph_get()
        origin = cam.matrix_world.translation
        d = p - origin
        dist = d.length
        # rays at the ball's centre and at four points of its rim: hidden when the centre and most of the rim are
        hidden = 0
        offsets = [Vector((0, 0, 0))]
        right = d.cross(Vector((0, 0, 1))).normalized()
        up = right.cross(d).normalized()
        offsets += [right * RADIUS * 0.7, -right * RADIUS * 0.7, up * RADIUS * 0.7, -up * RADIUS * 0.7]
        for off in offsets:
            q = p + off
            dd = q - origin
            hit, loc, nrm, idx, obj, mtx = scene.ray_cast(dg, origin, dd.normalized(), distance=dd.length - RADIUS * 1.05)
            if hit and obj.name not in ("ball", "shade"):
                hidden += 1
        return hidden < 3

    ball.hide_viewport = False
    per_frame = []
    for f in range(1, n_frames + 1):
        t = (f - 1) / fps
        entry = {"frame": f, "t_s": round(t, 6)}
        if t < t_rel:
            x, y, _ = project(hand_at(t))
            entry["ball"] = None
            entry["ball_in_hand_or_glove"] = {"x": round(x, 3), "y": round(y, 3)}
        elif t <= t_end:
            p, v = sample(track, t - t_rel)
            x, y, z = project(p)
            in_region = 0 <= x < W and 0 <= y < H and z > 0
            ball.hide_render = True
            vis = in_region and visible_at(t, p)
            ball.hide_render = False
            entry["ball"] = {"x": round(x, 3), "y": round(y, 3), "r_px": round(r_px_at(p), 3),
                             "in_region": bool(in_region), "visible": bool(vis),
                             "world_m": [round(c, 4) for c in p], "speed_mps": round(v.length, 3)}
        else:
            g = glove_at(t)
            x, y, _ = project(g)
            first_after = (f - 2) / fps <= t_end
            entry["ball"] = None
            if first_after:
                ball.hide_render = True
                seen = 0 <= x < W and 0 <= y < H and visible_at(t, g)
                ball.hide_render = False
                entry["ball_in_glove"] = {"x": round(x, 3), "y": round(y, 3), "r_px": round(r_px_at(g), 3),
                                          "visible": bool(seen)}
            else:
                entry["ball_in_hand_or_glove"] = {"x": round(x, 3), "y": round(y, 3)}
        per_frame.append(entry)
    scene.frame_set(1)

    flight = [e for e in per_frame if e["ball"]]
    visible = [e["frame"] for e in flight if e["ball"]["visible"]]
    trackable = [e["frame"] for e in flight if e["ball"]["visible"] and e["ball"]["in_region"]]
    steps = []
    for a, b in zip(flight, flight[1:]):
        steps.append(math.hypot(b["ball"]["x"] - a["ball"]["x"], b["ball"]["y"] - a["ball"]["y"]))

    def mark(m):
        fx, fy, _ = project(m["foot"])
        hx, hy, _ = project(m["head"])
        return {"x": round(fx / W, 4), "foot": round(fy / H, 4), "head": round(hy / H, 4)}

    scale = H / 720.0
    if args.view == "broadcast":
        window = int(round(15 * scale))
        match_px = round(9.0 * scale, 1)
    else:
        window = int(round(6 * scale * args.zoom ** 0.5))
        match_px = 4.0 if H <= 720 else 5.4
    variety = {"hide": args.hide, "glove_moves": args.glove_moves, "shadow_path": args.shadow_path,
               "white_behind": args.white_behind, "light": args.light, "zoom": args.zoom}
    truth = {
        "scenario": args.name,
        "scene": args.view,
        "video": video_name,
        "width": W,
        "height": H,
        "fps": fps,
        "fps_rational": [num, den],
        "frames": n_frames,
        "shutter_s": shutter,
        "codec": "h264",
        "container": args.container,
        "coordinates": "program: x from the left, y from the bottom row; pixel i spans [i, i+1); frame 1 = first frame",
        "visible_frames": [visible[0], visible[-1]] if visible else [],
        "visible_count": len(visible),
        "flight_frames": len(flight),
        "trackable_frames": [trackable[0], trackable[-1]] if trackable else [],
        "trackable_count": len(trackable),
        "image_speed_px_per_frame": [round(min(steps), 2), round(max(steps), 2)] if steps else [],
        "ball_diameter_px": {"release": round(2 * r_px_at(release), 2), "plate": round(2 * r_px_at(p_plate), 2)},
        "per_frame": per_frame,
        "release": {"t_s": round(t_rel, 6), "frame": round(1 + t_rel * fps, 4), "speed_mps": round(args.speed, 3),
                    "world_m": [round(c, 4) for c in release],
                    "distance_to_plate_front_m": round(PLATE_FRONT_Y - release.y, 3)},
        "plate": {"t_s": round(t_rel + t_plate, 6), "frame": round(1 + (t_rel + t_plate) * fps, 4),
                  "speed_mps": round(v_plate.length, 3), "y_m": PLATE_FRONT_Y, "edge": "front",
                  "world_m": [round(p_plate.x, 3), round(p_plate.y, 3), round(p_plate.z, 3)],
                  "back_point_t_s": round(t_rel + t_back, 6)},
        "end": {"t_s": round(t_end, 6), "frame": round(1 + t_end * fps, 4), "speed_mps": round(v_end.length, 3),
                "y_m": GLOVE_Y, "what": "the glove"},
        "flight_s": round(t_plate, 6),
        "physics": {"cd": CD, "mass_kg": MASS, "radius_m": RADIUS, "rho": RHO, "spin_rpm": args.spin,
                    "spin_tilt_deg": args.spin_tilt, "lift": "CL = 0.75 r omega / v",
                    "rise_vs_spinless_m": round(p_plate.z - p_plate0.z, 3),
                    "run_vs_spinless_m": round(p_plate.x - p_plate0.x, 3),
                    "integration": "RK4, 1 kHz"},
        "camera": cam_info,
        "marks": {"pitcher": mark(pitcher_marks), "catcher": mark(catcher_marks)},
        "suggested_settings": {"m_nSearchWindowSize": window},
        "criteria": {"min_coverage": 0.8, "match_px": match_px},
        "variety": variety,
        "renderer": {"engine": "Cycles (CPU)", "samples": args.samples, "seed": args.seed,
                     "animated_noise": args.animated_noise,
                     "blender": bpy.app.version_string},
    }

    # ---- render
    only = None
    if args.frames_only:
        only = set(int(v) for v in args.frames_only.split(","))
    t0 = time.time()
    for f in range(1, n_frames + 1):
        if only and f not in only:
            continue
        path = os.path.join(frames_dir, "%04d.png" % f)
        if os.path.exists(path):
            continue
        scene.frame_set(f)
        scene.render.filepath = path
        bpy.ops.render.render(write_still=True)
    render_s = time.time() - t0
    truth["renderer"]["render_s"] = round(render_s, 1)

    with open(os.path.join(out_dir, video_name + ".truth.json"), "w") as fh:
        json.dump(truth, fh, indent=1)
    with open(os.path.join(out_dir, "visibility.json"), "w") as fh:
        json.dump({str(f): True for f in visible}, fh)
    if only:
        print("rendered frames", sorted(only), "in %.1f s" % render_s)
        return
    video = os.path.join(out_dir, video_name)
    cmd = ["ffmpeg", "-y", "-loglevel", "error", "-framerate", "%d/%d" % (num, den),
           "-i", os.path.join(frames_dir, "%04d.png"), "-c:v", "libx264", "-pix_fmt", "yuv420p",
           "-crf", "23", "-r", "%d/%d" % (num, den), video]
    subprocess.run(cmd, check=True)
    if not args.keep_frames:
        for name in os.listdir(frames_dir):
            os.remove(os.path.join(frames_dir, name))
        os.rmdir(frames_dir)
    if os.path.isdir(final_dir):
        for name in os.listdir(final_dir):
            os.remove(os.path.join(final_dir, name))
        os.rmdir(final_dir)
    os.replace(out_dir, final_dir)
    print("wrote %s (%d frames, %.1f s rendering)" % (os.path.join(final_dir, video_name), n_frames, render_s))


main()
