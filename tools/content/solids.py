"""Solid parts of the driving scenes: what the bus meets in the solid world.

Triggers say where things happen; the colliders made here are what the bus
cannot drive through: the ground, the kerbs and walls round a level, the
buildings, parked cars and gate posts (static), the cones and barriers
(light dynamic bodies the bus knocks about, keeping their "Hurdle"
triggers) and the traffic cars (kinematic bodies that their paths move).
gen_levels.py calls one builder per thing. Solid colliders sit on child
objects named "Solid..." so that the components of the objects themselves
(a hurdle's trigger, a car's sensor) are found as before.

Kerbs are lower than the bus's chassis clearance: its wheels bump over
them, the chassis never catches. Walls keep well away from every route.
"""
import math

KERB = (0.15, 0.3)   # height, depth
WALL = (1.2, 0.6)    # height, thickness: thick enough not to be skipped at top speed
HURDLE_MASS = {"cone": 4.0, "barrier": 30.0}


def _fwd(h):
    r = math.radians(h)
    return (math.sin(r), math.cos(r))


def _right(h):
    r = math.radians(h)
    return (math.cos(r), -math.sin(r))


def _box(b, path, size, pos=(0.0, 0.0, 0.0), heading=None):
    """A static box standing on the ground at pos (its object's origin at the foot)."""
    b.node(path, pos=[float(v) for v in pos], rot=None if heading is None else [0.0, float(heading), 0.0])
    b.comp(path, "BoxCollider", size=[float(v) for v in size], center=[0.0, size[1] / 2, 0.0])
    return path


def ground(b):
    """The ground of the whole scene: an endless plane at height 0, always there."""
    b.node("SolidGround")
    b.comp("SolidGround", "PlaneCollider")


def hurdle(b, path, kind, size):
    """The body of a hurdle whose trigger object is `path`: a parked car is static,
    cones and barriers are light and move. The solid part is a little smaller
    than the trigger, so the bus is counted before it touches."""
    sx, sz = size
    if kind == "car":
        _box(b, path + "/Solid", [max(sx - 0.3, 0.5), 1.5, max(sz - 0.3, 0.5)])
        return
    b.comp(path, "RigidBody", mass=HURDLE_MASS.get(kind, 4.0), drag=0.1, angularDrag=0.2)
    if kind == "barrier":
        _box(b, path + "/Solid", [max(sx - 0.2, 0.4), 1.0, min(sz, 0.4)])
    else:
        _box(b, path + "/Solid", [min(sx, 0.5), 0.8, min(sz, 0.5)])


def traffic_car(b, car):
    """A computer-driven car: kinematic, so its path moves it and it pushes the bus aside."""
    b.comp(car, "RigidBody", isKinematic=True, mass=1200.0)
    _box(b, car + "/Solid", [1.9, 1.5, 4.2])


def gate_posts(b, path, half_width):
    """Posts either side of a gate or barrier under `path`; the way between stays open."""
    for side, x in (("L", -half_width), ("R", half_width)):
        _box(b, f"{path}/SolidPost{side}", [0.6, 3.0, 0.6], pos=(x, 0.0, 0.0))


def spot_kerb(b, lvl, centre, heading, length, width):
    """A kerb across the far end of a parking spot."""
    f = _fwd(heading)
    d = length / 2 + 0.8
    _box(b, lvl + "/SolidSpotKerb", [width + 1.0, KERB[0], KERB[1]],
         pos=(centre[0] + f[0] * d, 0.0, centre[1] + f[1] * d), heading=heading)


def road_kerbs(b, lvl, points, half_width, keep_clear=14.0):
    """Kerbs along both sides of each leg between route points, stopping short of
    the corners (where the bus swings wide) and of legs too short for them."""
    for k in range(len(points) - 1):
        a, c = points[k], points[k + 1]
        dx, dz = c[0] - a[0], c[1] - a[1]
        length = math.hypot(dx, dz)
        run = length - 2 * keep_clear
        if run < 6:
            continue
        h = math.degrees(math.atan2(dx, dz))
        r = _right(h)
        mx, mz = (a[0] + c[0]) / 2, (a[1] + c[1]) / 2
        for side, s in (("L", -1), ("R", 1)):
            _box(b, f"{lvl}/SolidKerbs/K{k}{side}", [KERB[1], KERB[0], run],
                 pos=(round(mx + r[0] * half_width * s, 3), 0.0, round(mz + r[1] * half_width * s, 3)),
                 heading=round(h, 3))


def perimeter(b, lvl, points, margin):
    """Walls round everything in `points` (x, z), `margin` metres out."""
    xs = [p[0] for p in points]
    zs = [p[1] for p in points]
    x0, x1 = min(xs) - margin, max(xs) + margin
    z0, z1 = min(zs) - margin, max(zs) + margin
    h, t = WALL
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    _box(b, lvl + "/SolidWalls/South", [x1 - x0 + t, h, t], pos=(cx, 0.0, z0))
    _box(b, lvl + "/SolidWalls/North", [x1 - x0 + t, h, t], pos=(cx, 0.0, z1))
    _box(b, lvl + "/SolidWalls/West", [t, h, z1 - z0 + t], pos=(x0, 0.0, cz))
    _box(b, lvl + "/SolidWalls/East", [t, h, z1 - z0 + t], pos=(x1, 0.0, cz))


def building(b, path, size):
    """A building's body on its object (the object stands on the ground)."""
    b.comp(path, "BoxCollider", size=[float(v) for v in size], center=[0.0, size[1] / 2, 0.0])
