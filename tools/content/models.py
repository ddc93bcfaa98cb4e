"""Models of the content built from the engine's shapes, and the looks of
their materials.

Every model hangs as child objects under the gameplay object it dresses, so
the game keeps its ids, tags and components; a gameplay object's own mesh
renderer only gets a shape and size (it is centred on the object, which
mostly stands on the ground, so it is the part of the model that may sink:
a tyre's hub, a person's feet, a painted mark). Materials are shared by name
across a scene: a model names a material from LOOKS and the scene file
carries the looks of the materials it uses (see `materials_for`).

Scale: metres; the bus is the game's 2.5 x 3 x 10 m box, a car
1.8 x 1.5 x 4.5 m, a cone 0.7 m, a grown-up 1.7 m, a child 1.2 m.
"""
import math


def _c(r, g, b, a=None):
    return [r, g, b] if a is None else [r, g, b, a]


# name -> {"color", "emission", "texture", "tiling"}; colours tint the textures' patterns.
LOOKS = {
    # ground, roads, markings
    "night/ground": {"color": [0.55, 0.55, 0.62], "texture": "asphalt", "tiling": [150, 150]},
    "day/ground": {"color": [1.0, 1.0, 1.0], "texture": "asphalt", "tiling": [150, 150]},
    "street/ground": {"color": [0.95, 0.95, 0.95], "texture": "concrete", "tiling": [120, 120]},
    "beach/ground": {"color": [0.88, 0.84, 0.78], "texture": "sand", "tiling": [100, 100]},
    "army/ground": {"color": [1.0, 1.0, 1.0], "texture": "dirt", "tiling": [60, 60]},
    "career/ground": {"color": [0.9, 1.0, 0.9], "texture": "grass", "tiling": [120, 120]},
    "road/asphalt": {"color": [0.85, 0.85, 0.88], "texture": "asphalt", "tiling": [2, 8]},
    "road/pavement": {"color": [1.0, 1.0, 1.0], "texture": "concrete", "tiling": [1, 10]},
    "road/line": {"color": _c(0.95, 0.95, 0.92), "emission": _c(0.12, 0.12, 0.12), "texture": "paint"},
    "road/line_yellow": {"color": _c(0.95, 0.80, 0.15), "texture": "paint"},
    "road/kerb": {"color": _c(0.9, 0.9, 0.9), "texture": "road_markings", "tiling": [1, 6]},
    "road/kerb_red": {"color": _c(0.85, 0.12, 0.10), "texture": "paint"},
    "road/kerb_white": {"color": _c(0.95, 0.95, 0.95), "texture": "paint"},
    "road/promenade": {"color": [1.0, 1.0, 1.0], "texture": "wood", "tiling": [40, 2]},
    "beach/water": {"color": [1.0, 1.0, 1.0], "emission": [0.02, 0.08, 0.1], "texture": "water", "tiling": [40, 15]},
    # the bus
    "bus/school": {"color": _c(1.0, 0.78, 0.10), "texture": "paint"},
    "bus/city": {"color": [0.15, 0.45, 0.85], "texture": "paint"},
    "bus/coach": {"color": [0.85, 0.18, 0.15], "texture": "paint"},
    "bus/model3": {"color": [0.2, 0.6, 0.35], "texture": "paint"},
    "bus/model4": {"color": [0.92, 0.92, 0.95], "texture": "paint"},
    "bus/glass": {"color": _c(0.12, 0.18, 0.26), "emission": _c(0.02, 0.03, 0.05)},
    "bus/trim": {"color": _c(0.12, 0.12, 0.13)},
    "bus/tyre": {"color": _c(0.08, 0.08, 0.08)},
    "bus/hub": {"color": _c(0.75, 0.75, 0.78)},
    "bus/headlamp": {"color": _c(1.0, 0.97, 0.85), "emission": _c(1.0, 0.95, 0.80)},
    "bus/taillamp": {"color": _c(0.35, 0.05, 0.05)},
    "bus/indicator": {"color": _c(1.0, 0.55, 0.0), "emission": _c(1.0, 0.55, 0.0)},
    "bus/brake": {"color": _c(1.0, 0.08, 0.05), "emission": _c(1.0, 0.08, 0.05)},
    "bus/reverse": {"color": _c(1.0, 1.0, 1.0), "emission": _c(0.95, 0.95, 0.95)},
    "bus/army0": {"color": _c(0.33, 0.37, 0.22), "texture": "paint"},
    "bus/army1": {"color": _c(0.42, 0.40, 0.28), "texture": "paint"},
    "bus/army2": {"color": _c(0.28, 0.33, 0.26), "texture": "paint"},
    "bus/army3": {"color": _c(0.50, 0.45, 0.30), "texture": "paint"},
    "bus/army4": {"color": _c(0.36, 0.34, 0.30), "texture": "paint"},
    "bus/garage0": {"color": _c(1.0, 0.78, 0.10), "texture": "paint"},
    "bus/garage1": {"color": _c(0.15, 0.45, 0.85), "texture": "paint"},
    "bus/garage2": {"color": [0.85, 0.18, 0.15], "texture": "paint"},
    "bus/garage3": {"color": [0.2, 0.6, 0.35], "texture": "paint"},
    "bus/garage4": {"color": [0.92, 0.92, 0.95], "texture": "paint"},
    "bus/classic1": {"color": _c(1.0, 0.78, 0.10), "texture": "paint"},
    "bus/classic2": {"color": _c(0.20, 0.55, 0.80), "texture": "paint"},
    "bus/classic3": {"color": _c(0.75, 0.20, 0.55), "texture": "paint"},
    "test/truck1": {"color": _c(0.85, 0.30, 0.10), "texture": "paint"},
    "test/truck2": {"color": _c(0.30, 0.30, 0.35), "texture": "paint"},
    "test/truck3": {"color": _c(0.10, 0.50, 0.30), "texture": "paint"},
    # cars
    "traffic/car0": {"color": _c(0.80, 0.10, 0.10), "texture": "paint"},
    "traffic/car1": {"color": _c(0.10, 0.35, 0.80), "texture": "paint"},
    "traffic/car2": {"color": _c(0.95, 0.95, 0.95), "texture": "paint"},
    "traffic/car3": {"color": _c(0.15, 0.15, 0.17), "texture": "paint"},
    "traffic/car4": {"color": _c(0.20, 0.60, 0.30), "texture": "paint"},
    "traffic/car5": {"color": _c(0.95, 0.65, 0.10), "texture": "paint"},
    "traffic/car6": {"color": _c(0.55, 0.55, 0.60), "texture": "paint"},
    "props/parked_car": {"color": _c(0.55, 0.58, 0.62), "texture": "paint"},
    "traffic/wheel": {"color": _c(0.08, 0.08, 0.08)},
    # hurdles and street furniture
    "props/cone": {"color": _c(1.0, 0.45, 0.05), "emission": _c(0.15, 0.05, 0.0)},
    "props/cone_band": {"color": _c(1.0, 1.0, 1.0), "emission": _c(0.2, 0.2, 0.2)},
    "props/barrier": {"color": _c(1.0, 0.45, 0.05), "texture": "paint"},
    "beach/plank": {"color": [1.0, 1.0, 1.0], "texture": "wood", "tiling": [4, 1]},
    "beach/lot": {"color": [0.9, 0.88, 0.85], "texture": "concrete", "tiling": [4, 3]},
    "props/barrier_white": {"color": _c(0.95, 0.95, 0.95), "texture": "paint"},
    "props/wood": {"color": [1.0, 1.0, 1.0], "texture": "wood", "tiling": [1, 2]},
    "props/metal": {"color": _c(0.35, 0.36, 0.38)},
    "props/lamp_glow": {"color": _c(1.0, 0.8, 0.5), "emission": _c(1.0, 0.70, 0.35)},
    "props/lamp_off": {"color": _c(0.9, 0.9, 0.85)},
    "props/concrete": {"color": [1.0, 1.0, 1.0], "texture": "concrete", "tiling": [2, 2]},
    "props/bridge": {"color": [1.0, 1.0, 1.0], "texture": "concrete", "tiling": [4, 2]},
    "props/mine_marker": {"color": [1.0, 1.0, 1.0], "texture": "dirt"},
    "props/mine": {"color": _c(0.20, 0.22, 0.18), "emission": _c(0.25, 0.02, 0.0)},
    "props/danger_sign": {"color": _c(0.95, 0.80, 0.10), "emission": _c(0.2, 0.15, 0.0)},
    "props/windmill_tower": {"color": [1.25, 1.25, 1.25], "texture": "concrete"},
    "props/windmill": {"color": _c(0.95, 0.95, 0.95)},
    "props/flag": {"color": _c(0.85, 0.15, 0.15)},
    "props/balloon": {"color": _c(0.95, 0.35, 0.20)},
    "props/billboard": {"color": _c(0.95, 0.95, 0.90)},
    "beach/boat": {"color": _c(0.95, 0.95, 0.95), "texture": "paint"},
    "beach/sail": {"color": _c(0.95, 0.35, 0.25)},
    # trees (the themes swap the leaves' texture: grass green or snow white)
    "env/trees": {"color": [1.0, 1.0, 1.0], "texture": "leaves", "tiling": [2, 2]},
    "env/trunk": {"color": [1.0, 1.0, 1.0], "texture": "wood"},
    "env/palm": {"color": [1.0, 1.1, 1.0], "texture": "leaves"},
    "env/dry_tree": {"color": [1.1, 1.0, 0.8], "texture": "dirt"},
    # buildings
    "street/building": {"color": [1.0, 0.92, 0.85], "texture": "bricks", "tiling": [4, 6]},
    "building/brick": {"color": [1.0, 1.0, 1.0], "texture": "bricks", "tiling": [4, 6]},
    "building/cream": {"color": [1.3, 1.22, 1.0], "texture": "concrete", "tiling": [3, 5]},
    "building/blue": {"color": [0.8, 1.0, 1.3], "texture": "concrete", "tiling": [3, 5]},
    "building/grey": {"color": [1.1, 1.1, 1.15], "texture": "concrete", "tiling": [3, 8]},
    "building/green": {"color": [0.95, 1.25, 0.95], "texture": "concrete", "tiling": [3, 5]},
    "building/roof": {"color": [0.5, 0.5, 0.52], "texture": "concrete"},
    # window panes: the glass pattern's sheen repeats once a pane
    "building/window": {"color": [0.55, 0.65, 0.8], "emission": [0.02, 0.03, 0.05], "texture": "glass",
                        "tiling": [8, 4]},
    "building/window_lit": {"color": [1.0, 0.85, 0.5], "emission": [0.95, 0.72, 0.35], "texture": "glass",
                            "tiling": [8, 4]},
    "army/tent": {"color": _c(0.35, 0.40, 0.25), "texture": "paint"},
    # parking
    "parking/logo": {"color": _c(0.10, 0.35, 0.90), "emission": _c(0.10, 0.35, 0.90)},
    "parking/logo_p": {"color": _c(1, 1, 1), "emission": _c(1, 1, 1)},
    # career and the driving modes
    "career/checkpoint": {"color": _c(0.10, 0.90, 1.0, 0.8), "emission": _c(0.10, 0.85, 1.0)},
    "career/target": {"color": _c(1.0, 0.85, 0.10, 0.8), "emission": _c(1.0, 0.80, 0.10)},
    "career/beacon": {"color": _c(1.0, 0.85, 0.10), "emission": _c(1.0, 0.80, 0.10)},
    "career/parking_mark": {"color": _c(0.20, 1.0, 0.35, 0.8), "emission": _c(0.15, 0.9, 0.3)},
    "career/bus_stop": {"color": _c(0.95, 0.85, 0.15), "emission": _c(0.35, 0.30, 0.05), "texture": "paint"},
    "career/school_stop": {"color": _c(0.95, 0.85, 0.15), "emission": _c(0.35, 0.30, 0.05), "texture": "paint"},
    "career/pickup_zone": {"color": _c(0.20, 1.0, 0.35, 0.8), "emission": _c(0.15, 0.9, 0.3)},
    "career/drop_zone": {"color": _c(1.0, 0.55, 0.10, 0.8), "emission": _c(0.9, 0.45, 0.05)},
    "career/shelter": {"color": _c(0.25, 0.45, 0.75), "texture": "paint"},
    "career/shelter_glass": {"color": _c(0.65, 0.80, 0.90, 0.5)},
    "career/gate": {"color": _c(0.20, 0.22, 0.25), "texture": "paint"},
    "career/gate_post": {"color": [1.0, 1.0, 1.0], "texture": "bricks"},
    "career/school": {"color": [1.2, 1.05, 0.8], "texture": "bricks", "tiling": [6, 3]},
    "traffic/barrier": {"color": [0.95, 0.95, 0.95], "texture": "paint"},
    "traffic/barrier_red": {"color": _c(0.90, 0.10, 0.10), "emission": _c(0.3, 0.0, 0.0)},
    "traffic/signal_pole": {"color": _c(0.20, 0.20, 0.22)},
    "traffic/lamp_red": {"color": _c(1.0, 0.1, 0.05), "emission": _c(1.0, 0.1, 0.05)},
    "traffic/lamp_yellow": {"color": _c(1.0, 0.8, 0.0), "emission": _c(1.0, 0.75, 0.0)},
    "traffic/lamp_green": {"color": _c(0.1, 1.0, 0.3), "emission": _c(0.1, 1.0, 0.3)},
    "traffic/lamp_dark": {"color": _c(0.10, 0.10, 0.10)},
    "ui/arrow3d": {"color": _c(0.15, 1.0, 0.30), "emission": _c(0.10, 0.9, 0.25)},
    "career/child0": {"color": _c(0.95, 0.20, 0.25)},
    "career/child1": {"color": _c(0.15, 0.55, 0.95)},
    "career/child2": {"color": _c(1.0, 0.80, 0.10)},
    "career/soldier": {"color": _c(0.33, 0.38, 0.20), "texture": "paint"},
    "person/skin": {"color": _c(0.92, 0.72, 0.58)},
    "person/trousers": {"color": _c(0.18, 0.22, 0.35)},
    "person/boots": {"color": _c(0.12, 0.10, 0.08)},
    # skies (a sky material's colour is the top of the sky)
    "sky/night": {"color": _c(0.02, 0.03, 0.08)},
    "sky/day": {"color": _c(0.30, 0.55, 0.92)},
    "sky/beach": {"color": _c(0.25, 0.60, 0.95)},
    "sky/street": {"color": _c(0.40, 0.58, 0.85)},
    "sky/green": {"color": _c(0.30, 0.55, 0.92)},
    "sky/snow": {"color": _c(0.62, 0.68, 0.78)},
    "sky/dirt": {"color": _c(0.70, 0.62, 0.48)},
    "sky/army": {"color": _c(0.55, 0.62, 0.72)},
    # the garage
    "menu/garage_floor": {"color": [0.75, 0.76, 0.8], "texture": "concrete", "tiling": [12, 12]},
    "menu/garage_wall": {"color": [0.85, 0.83, 0.8], "texture": "concrete", "tiling": [6, 2]},
    "menu/garage_door": {"color": [0.75, 0.8, 0.9], "texture": "metal", "tiling": [1, 8]},
    "menu/turntable": {"color": _c(0.22, 0.24, 0.28), "emission": _c(0.02, 0.03, 0.05)},
    "menu/turntable_ring": {"color": _c(1.0, 0.65, 0.10), "emission": _c(0.9, 0.55, 0.05)},
    "menu/ceiling_lamp": {"color": _c(1.0, 0.97, 0.9), "emission": _c(1.0, 0.97, 0.9)},
    "menu/clouds": {"color": _c(0.40, 0.60, 0.90)},
    "menu/stripe": {"color": _c(1.0, 0.80, 0.10), "texture": "paint"},
}


# Themes whose textures the environment switcher swaps in (terrain layers, trees, sky).
THEME_TEXTURES = dict(
    GreenMountainTex=["grass", "grass", "dirt"],
    SnowTex=["snow", "snow", "snow"],
    DirtTex=["dirt", "dirt", "sand"],
    GreenTree="leaves", Snowtree="snow",
)


def materials_for(scene):
    """The looks of every LOOKS material the scene's components name, anywhere in their fields."""
    used = {}

    def walk(v):
        if isinstance(v, str):
            if v in LOOKS:
                used[v] = LOOKS[v]
        elif isinstance(v, list):
            for x in v:
                walk(x)
        elif isinstance(v, dict):
            for x in v.values():
                walk(x)

    for o in scene.objects:
        for c in o["components"]:
            walk(c.get("fields", {}))
    for name, look in scene.materials.items():
        used[name] = look
    return dict(sorted(used.items()))


def check_models(scene):
    """Faults a model can bring into a scene, caught before the file is written: a drawn
    material with no look (it would draw plain white), anything hung under a path container
    (its children are the path's waypoints, so a model there changes the route), and a wheel
    that is turned itself or does not ride on its vehicle."""
    paths = {o["id"] for o in scene.objects if any(c["type"] == "PathContainer" for c in o["components"])}
    looks = materials_for(scene)
    by_id = {o["id"]: o for o in scene.objects}
    for o in scene.objects:
        for c in o["components"]:
            if c["type"] != "VehicleController":
                continue
            f = c.get("fields", {})
            for w in f.get("frontWheels", []) + f.get("rearWheels", []):
                # the controller sets the wheel's rotation; a turn of its own would be lost
                if by_id[w].get("rotation") or not w.startswith(o["id"] + "/"):
                    raise ValueError(f"{scene.name}: wheel {w} of {o['id']} is turned or not on the vehicle")
    for o in scene.objects:
        if o.get("parent") in paths and o["components"]:
            raise ValueError(f"{scene.name}: {o['id']} hangs under the path {o['parent']}; waypoints stay bare")
        for c in o["components"]:
            mat = c.get("fields", {}).get("material") if c["type"] == "MeshRenderer" else None
            if mat is not None and mat not in looks:
                raise ValueError(f"{scene.name}: {o['id']} draws material {mat}, which has no look")
    return looks


# ---------------------------------------------------------------- shapes

def r2(v):
    return [round(float(x), 3) for x in v]


def shape(b, path, mesh, size, mat, pos=None, rot=None, shadows=True, shown=True):
    """A child object that draws one built-in shape."""
    b.node(path, pos=r2(pos) if pos else None, rot=r2(rot) if rot else None, shown=shown)
    fields = {"material": mat, "mesh": mesh, "size": r2(size)}
    if not shadows:
        fields["castShadows"] = False
    b.comp(path, "MeshRenderer", **fields)
    return path


def dress(b, obj, mesh, size, shadows=True):
    """Gives the gameplay object's own mesh renderer its shape (centred on the object)."""
    fields = {"mesh": mesh, "size": r2(size)}
    if not shadows:
        fields["castShadows"] = False
    b.s.set_fields(obj, "MeshRenderer", **fields)


def flat(b, path, size, mat, pos, rot=None, y=0.02):
    """A painted or paved area lying on the ground (a thin box, so that it never vanishes edge-on)."""
    p = [pos[0], y, pos[2]] if len(pos) == 3 else [pos[0], y, pos[1]]
    return shape(b, path, "box", [size[0], 0.04, size[1]], mat, pos=p, rot=rot, shadows=False)


# ---------------------------------------------------------------- vehicles

BUS_W, BUS_H, BUS_L = 2.5, 3.0, 10.0


def bus_shell(b, obj, paint, decks=1):
    """The painted part of a bus: a dark chassis and the body in `paint`, the roof on top; a
    double-decker (`decks=2`) is taller, with a second band of windows. The object's own shape
    (in its own material, which the game may re-texture) is a flat plate under the floor."""
    dress(b, obj, "box", [BUS_W - 0.2, 0.1, BUS_L - 0.6], shadows=False)
    shape(b, obj + "/Chassis", "box", [BUS_W - 0.2, 0.5, BUS_L - 0.6], "bus/trim", pos=[0, 0.3, 0])
    h = 2.45 if decks == 1 else 4.0
    shape(b, obj + "/Body", "box", [BUS_W, h, BUS_L], paint, pos=[0, 0.555 + h / 2, 0])
    shape(b, obj + "/Roof", "box", [BUS_W - 0.3, 0.18, BUS_L - 1.0], paint, pos=[0, 0.645 + h, -0.2])
    if decks == 2:
        shape(b, obj + "/UpperGlass", "box", [BUS_W + 0.04, 0.9, BUS_L - 1.0], "bus/glass", pos=[0, 3.75, 0],
              shadows=False)


# The paint of each bus the player can choose (the garage's order), and the double-decker.
BUS_PAINTS = ["bus/school", "bus/city", "bus/coach", "bus/model3", "bus/model4"]
DOUBLE_DECKER = 3


def bus_fittings(b, bus, wheel_radius=0.5):
    """Glass, bumpers, head and tail lamps and the wheels every paint model of a bus shares.

    Returns the front and rear wheel objects: the vehicle turns those (spin
    about x, steering about y), so each carries its tyre on a child."""
    f = bus + "/Fittings"
    shape(b, f + "/SideGlass", "box", [BUS_W + 0.04, 0.95, BUS_L - 1.6], "bus/glass", pos=[0, 2.35, -0.3],
          shadows=False)
    shape(b, f + "/Windscreen", "box", [BUS_W - 0.2, 1.25, 0.06], "bus/glass", pos=[0, 2.2, BUS_L / 2 + 0.01],
          shadows=False)
    shape(b, f + "/RearGlass", "box", [BUS_W - 0.5, 0.8, 0.06], "bus/glass", pos=[0, 2.45, -BUS_L / 2 - 0.01],
          shadows=False)
    shape(b, f + "/FrontBumper", "box", [BUS_W + 0.05, 0.35, 0.2], "bus/trim", pos=[0, 0.55, BUS_L / 2 + 0.05])
    shape(b, f + "/RearBumper", "box", [BUS_W + 0.05, 0.35, 0.2], "bus/trim", pos=[0, 0.55, -BUS_L / 2 - 0.05])
    for side, x in (("L", -0.85), ("R", 0.85)):
        shape(b, f"{f}/Head{side}", "box", [0.45, 0.25, 0.06], "bus/headlamp", pos=[x, 0.95, BUS_L / 2 + 0.02],
              shadows=False)
        shape(b, f"{f}/Tail{side}", "box", [0.3, 0.5, 0.06], "bus/taillamp", pos=[x * 1.2, 1.05, -BUS_L / 2 - 0.02],
              shadows=False)
    front, rear = [], []
    for name, x, z in (("FL", -1.1, 3.3), ("FR", 1.1, 3.3), ("RL", -1.1, -2.9), ("RR", 1.1, -2.9)):
        w = b.node(f"{bus}/Wheels/{name}", pos=[x, wheel_radius, z])
        tyre(b, w, wheel_radius, 0.35, "bus/tyre")
        (front if name[0] == "F" else rear).append(w)
    return front, rear


def tyre(b, wheel, radius, width, mat):
    """A tyre lying across the axle, under a wheel object that something else turns."""
    return shape(b, wheel + "/Tyre", "cylinder", [2 * radius, width, 2 * radius], mat, rot=[0, 0, 90])


def lamp_glow(b, lamp, mat, size):
    """What a lamp object shows when the game switches it on: a glowing lens."""
    shape(b, lamp + "/Glow", "box", size, mat, shadows=False)


def headlights(b, bus):
    """Spot lights that light the road ahead of the bus at night."""
    for side, x in (("L", -0.85), ("R", 0.85)):
        p = b.node(f"{bus}/Headlights/{side}", pos=[x, 1.0, BUS_L / 2 + 0.3], rot=[8, 0, 0])
        b.comp(p, "Light", kind=2, color=[1.0, 0.95, 0.82], intensity=2.2, range=40, spotAngle=50)


def car_model(b, car, paint, own=True):
    """A car: body and cabin over the object; the object's own renderer is the underbody."""
    if own:
        dress(b, car, "box", [1.7, 0.4, 4.3])
    shape(b, car + "/Body", "box", [1.8, 0.65, 4.5], paint, pos=[0, 0.7, 0])
    shape(b, car + "/Cabin", "box", [1.6, 0.6, 2.3], "bus/glass", pos=[0, 1.3, -0.3])


def car_wheels_on(b, car):
    """Static wheels under a car that has no turning wheels of its own: one cylinder an axle,
    its ends showing as the tyres."""
    for k, z in enumerate((1.4, -1.4)):
        shape(b, f"{car}/Axle{k}", "cylinder", [0.64, 1.75, 0.64], "traffic/wheel", pos=[0, 0.32, z], rot=[0, 0, 90])


# ---------------------------------------------------------------- hurdles

def cone(b, obj, at=None):
    """A traffic cone with a white band; `at` places an extra cone under a hurdle group."""
    if at is None:
        dress(b, obj, "box", [0.5, 0.06, 0.5])
        base = obj
    else:
        base = shape(b, obj, "box", [0.5, 0.06, 0.5], "props/cone", pos=at)
    shape(b, base + "/Cone", "cone", [0.42, 0.7, 0.42], "props/cone", pos=[0, 0.38, 0])
    shape(b, base + "/Band", "cylinder", [0.29, 0.12, 0.29], "props/cone_band", pos=[0, 0.42, 0], shadows=False)


def barrier_model(b, obj, length, red="props/barrier", white="props/barrier_white"):
    """A road barrier: two feet and a striped board."""
    dress(b, obj, "box", [0.2, 0.1, 0.2])
    for k, x in enumerate((-length / 2 + 0.2, length / 2 - 0.2)):
        shape(b, f"{obj}/Leg{k}", "box", [0.12, 1.0, 0.5], "props/metal", pos=[x, 0.5, 0])
    shape(b, obj + "/Board", "box", [length, 0.3, 0.08], red, pos=[0, 0.85, 0])
    shape(b, obj + "/Stripe", "box", [length * 0.999, 0.1, 0.1], white, pos=[0, 0.85, 0], shadows=False)


def kerb(b, path, pos, length, rot_y, block=2.0):
    """A kerb painted in red and white blocks along +z of `rot_y`: one white base, red blocks on it."""
    b.node(path, pos=r2([pos[0], 0, pos[1]]), rot=[0, round(rot_y, 2), 0])
    shape(b, path + "/Base", "box", [0.4, 0.2, length], "road/kerb_white", pos=[0, 0.1, 0])
    n = max(1, int(length / (2 * block)))
    for k in range(n):
        z = -length / 2 + block / 2 + 2 * block * k
        shape(b, f"{path}/Red{k}", "box", [0.42, 0.22, block], "road/kerb_red", pos=[0, 0.1, z], shadows=False)
    return path


# ---------------------------------------------------------------- people

def person(b, obj, clothes, height=1.7, own=True):
    """A simple figure standing on the object: feet (the object's own shape), body with legs, head."""
    k = height / 1.7
    if own:
        dress(b, obj, "box", [0.36 * k, 0.16 * k, 0.3 * k])
    shape(b, obj + "/Body", "capsule", [0.44 * k, 1.36 * k, 0.3 * k], clothes, pos=[0, 0.76 * k, 0])
    shape(b, obj + "/Head", "sphere", [0.25 * k, 0.27 * k, 0.25 * k], "person/skin", pos=[0, 1.57 * k, 0])


# ---------------------------------------------------------------- scenery

def part(b, path, mesh, size, mat, pos, rot=None, shadows=True):
    """A model's group object that draws its main part itself, standing at that part's centre
    (one object fewer per model); the other parts are its children, placed from that centre."""
    b.node(path, pos=r2(pos), rot=r2(rot) if rot else None)
    fields = {"material": mat, "mesh": mesh, "size": r2(size)}
    if not shadows:
        fields["castShadows"] = False
    b.comp(path, "MeshRenderer", **fields)
    return path


def tree(b, path, pos, kind="leafy", scale=1.0, base_y=0.0):
    """A tree on the ground: its trunk, with the crown on top (leafy trees share the material
    that the themes re-texture)."""
    k = scale
    if kind == "palm":
        part(b, path, "cylinder", [0.35 * k, 6 * k, 0.35 * k], "env/trunk", [pos[0], base_y + 3 * k, pos[1]],
             rot=[0, 0, 6])
        for j in range(3):
            shape(b, f"{path}/Frond{j}", "box", [4.2 * k, 0.12, 0.9 * k], "env/palm", pos=[0, 3 * k, 0],
                  rot=[0, 60 * j, -12])
        return path
    part(b, path, "cylinder", [0.4 * k, 2.6 * k, 0.4 * k], "env/trunk", [pos[0], base_y + 1.3 * k, pos[1]])
    if kind == "dry":
        shape(b, path + "/Crown", "sphere", [2.4 * k, 2.0 * k, 2.4 * k], "env/dry_tree", pos=[0, 1.9 * k, 0])
    else:
        shape(b, path + "/Crown", "cone", [3.4 * k, 5.0 * k, 3.4 * k], "env/trees", pos=[0, 3.3 * k, 0])
    return path


def street_lamp(b, path, pos, night, facing=0.0):
    """A street lamp: a pole with an arm and a head; at night the head glows and a warm pool of light lies under it."""
    part(b, path, "cylinder", [0.18, 8.0, 0.18], "props/metal", [pos[0], 4.0, pos[1]], rot=[0, round(facing, 2), 0])
    shape(b, path + "/Arm", "box", [0.12, 0.12, 1.6], "props/metal", pos=[0, 3.9, 0.7])
    shape(b, path + "/Head", "box", [0.5, 0.18, 0.8], "props/lamp_glow" if night else "props/lamp_off",
          pos=[0, 3.8, 1.4], shadows=False)
    if night:
        b.node(path + "/Light", pos=[0, 3.4, 1.4])
        b.comp(path + "/Light", "Light", kind=1, color=[1.0, 0.62, 0.28], intensity=3.0, range=22)
    return path


BUILDING_LOOKS = ["building/brick", "building/cream", "building/blue", "building/grey", "building/green",
                  "street/building"]


def building(b, path, pos, size, look, rot_y=0.0, night=False):
    """A block: its walls, a roof slab and a band of windows on its front and back."""
    w, h, d = size
    part(b, path, "box", [w, h, d], look, [pos[0], h / 2, pos[1]], rot=[0, round(rot_y, 2), 0])
    shape(b, path + "/Roof", "box", [w + 0.4, 0.4, d + 0.4], "building/roof", pos=[0, h / 2 + 0.2, 0])
    shape(b, path + "/Windows", "box", [w * 0.86, h * 0.7, d + 0.06],
          "building/window_lit" if night else "building/window", pos=[0, h * 0.05, 0], shadows=False)
    return path


def checkpoint_arch(b, obj, mat, heading=0.0):
    """A glowing arch across the road at a checkpoint, facing `heading` (world degrees) though the
    trigger itself is not turned; the trigger's own shape is a glowing pad on the road."""
    dress(b, obj, "box", [4.5, 0.08, 4.5], shadows=False)
    rot = [0, round(heading, 2), 0]
    for side in (-1, 1):
        x, z = heading_pos((0, 0), heading, 0, 3.4 * side)
        shape(b, f"{obj}/Post{'L' if side < 0 else 'R'}", "box", [0.35, 4.6, 0.35], mat, pos=[x, 2.3, z], rot=rot,
              shadows=False)
    shape(b, obj + "/Top", "box", [7.15, 0.4, 0.35], mat, pos=[0, 4.6, 0], rot=rot, shadows=False)


def shelter(b, path, pos, rot_y=0.0):
    """A bus stop shelter: a roof over a back wall of glass."""
    part(b, path, "box", [1.8, 0.12, 4.2], "career/shelter", [pos[0], 2.5, pos[2]], rot=[0, round(rot_y, 2), 0])
    shape(b, path + "/Back", "box", [0.08, 2.2, 4.0], "career/shelter_glass", pos=[0.85, -1.3, 0])
    return path


def heading_pos(p, h, along=0.0, side=0.0):
    r = math.radians(h)
    return (p[0] + math.sin(r) * along + math.cos(r) * side, p[1] + math.cos(r) * along - math.sin(r) * side)
