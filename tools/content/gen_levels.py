#!/usr/bin/env python3
"""Builds the driving scenes from the level layouts.

The layouts in content/levels/<file>.json say where things are (start poses,
routes, spots, hurdles, stops, passengers, mines); this script dresses them
with one template per mode and writes content/<file>.json, the file the
scene list (src/progress/SceneList.h) loads for that scene. Run it after
editing a layout:

    python3 tools/content/gen_levels.py            # all driving scenes
    python3 tools/content/gen_levels.py --check    # only check the layouts

Conventions the templates keep, because scripts and tests name objects by
path: every level is a root object "Level<n>"; its autopilot route markers
are "Level<n>/Route/G<k>" (a parking spot's straight run-in ends at
"Level<n>/Entry"); the panels live under "Canvas/".
"""
import argparse
import json
import math
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scenelib import Scene, call, obj_arg  # noqa: E402
import models as M  # noqa: E402
import solids  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
LEVELS = os.path.join(ROOT, "content", "levels")
SCENES = os.path.join(ROOT, "content")

BUS_SIZE = [2.5, 3.0, 10.0]  # the bus's box: width, height, length
ENTRY_RUN = 6.0              # run-in beyond the spot's near edge where "Entry" sits
STOP_HALF = 4.0              # half the length of a stop's trigger box


class LayoutError(Exception):
    pass


# ---------------------------------------------------------------- geometry

def fwd(h):
    r = math.radians(h)
    return (math.sin(r), math.cos(r))


def right(h):
    r = math.radians(h)
    return (math.cos(r), -math.sin(r))


def add(p, v, k=1.0):
    return (p[0] + v[0] * k, p[1] + v[1] * k)


def heading_of(a, b):
    return math.degrees(math.atan2(b[0] - a[0], b[1] - a[1])) % 360


def v3(p, y=0.0):
    return [round(p[0], 2), round(y, 2), round(p[1], 2)]


def rot(h):
    return [0, round(h % 360, 2), 0]


def look_rot(frm, to):
    """Euler angles that turn +z from `frm` towards `to` (3D points)."""
    dx, dy, dz = to[0] - frm[0], to[1] - frm[1], to[2] - frm[2]
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = -math.degrees(math.atan2(dy, math.hypot(dx, dz)))
    return [round(pitch, 2), round(yaw, 2), 0]


def headings(start, route):
    """Heading of each route leg, the leg ending at route[i]."""
    pts = [tuple(start[:2])] + [tuple(p) for p in route]
    return [heading_of(pts[i], pts[i + 1]) for i in range(len(route))]


def seg_dist(p, a, b):
    dx, dz = b[0] - a[0], b[1] - a[1]
    ln = dx * dx + dz * dz
    t = 0 if ln == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dz) / ln))
    return math.hypot(p[0] - (a[0] + t * dx), p[1] - (a[1] + t * dz))


def clearance(p, start, route):
    pts = [tuple(start[:2])] + [tuple(q) for q in route]
    return min(seg_dist(p, pts[i], pts[i + 1]) for i in range(len(pts) - 1))


def turn(a, b):
    return abs((b - a + 180) % 360 - 180)


def check_route(where, start, route, min_leg=12.0, max_turn=46.0):
    """Routes are driven by a forward-only autopilot: no sharp turns, no short legs."""
    if not route:
        raise LayoutError(f"{where}: the route is empty")
    hs = headings(start, route)
    prev = start[2]
    pts = [tuple(start[:2])] + [tuple(p) for p in route]
    for i, h in enumerate(hs):
        leg = math.hypot(pts[i + 1][0] - pts[i][0], pts[i + 1][1] - pts[i][1])
        # A turning leg must leave room for the bus's turning circle (about 9 m).
        need = min_leg if turn(prev, h) > 5 else min_leg / 2
        if leg < need:
            raise LayoutError(f"{where}: route leg {i} is {leg:.1f} m, shorter than {need} m")
        if turn(prev, h) > max_turn:
            raise LayoutError(f"{where}: route point {i} turns {turn(prev, h):.0f} degrees; the bus cannot follow")
        prev = h
    return hs


# ---------------------------------------------------------------- the scene

class Builder:
    """A Scene whose object ids are their paths ("Level2/Route/G0")."""

    def __init__(self, name):
        self.s = Scene(name)

    def node(self, path, tag=None, pos=None, rot=None, scale=None, shown=True):
        parent, _, name = path.rpartition("/")
        if parent and not self.s.has(parent):
            self.node(parent)  # a plain group
        self.s.obj(path, name=name, parent=parent or None, tag=tag, pos=pos, rot=rot, scale=scale, shown=shown)
        return path

    def comp(self, obj, type_, /, enabled=True, **fields):
        return self.s.comp(obj, type_, enabled=enabled, **fields)

    def trigger(self, path, size, center_y=None, **kw):
        self.node(path, **kw)
        self.comp(path, "BoxCollider", isTrigger=True, size=[float(x) for x in size],
                  center=[0, size[1] / 2 if center_y is None else center_y, 0])
        return path

    def ui(self, path, text=None, shown=True, size=(160, 60), at=(0, 0)):
        self.node(path, shown=shown)
        self.comp(path, "UiRect", anchoredPosition=list(at), size=list(size))
        if text is not None:
            self.comp(path, "UiText", text=text, fontSize=28)
        return path

    def button(self, path, label, clicks, shown=True, at=(0, 0), size=(320, 100), font=30):
        # 100 reference units are 67 px at 720p: a finger's width.
        self.ui(path, shown=shown, at=at, size=size)
        self.comp(path, "UiImage", sprite="ui/button")
        self.comp(path, "UiButton", onClick=clicks)
        self.node(path + "/Label")
        self.comp(path + "/Label", "UiText", text=label, fontSize=font)
        return path

    def backing(self, path, size, at):
        """A dark translucent plate behind HUD texts, so they read over a bright sky."""
        self.ui(path, size=size, at=at)
        self.comp(path, "UiImage", sprite="ui/message")
        return path

    def label(self, path, text, at, size=(300, 50), font=28, color=None):
        """A caption beside a value (a reward row, a slider)."""
        self.ui(path, at=at, size=size)
        fields = {"text": text, "fontSize": font}
        if color:
            fields["color"] = color
        self.comp(path, "UiText", **fields)
        return path

    def self_hiding(self, path, seconds):
        """An overlay that hides itself `seconds` after each showing."""
        self.comp(path, "Animator", states=[{"name": "Show", "length": seconds,
                                              "onEnd": [call(path + ":FadeEnableFalse", "thisEnablefalse")]}],
                  defaultState="Show")
        self.comp(path, "FadeEnableFalse")

    def write(self, path):
        self.s.materials = M.check_models(self.s)
        self.s.write(path)


def ads_manager(b):
    b.node("AdsManager")
    b.comp("AdsManager", "AdsScript", BannerAD_ID="ca-app-pub-3940256099942544/6300978111",
           BannerAD_ID2="ca-app-pub-3940256099942544/6300978111",
           RewardedAds_ID="ca-app-pub-3940256099942544/5224354917")


def environment(b, theme, textures):
    """The scenery: ground, terrain, trees, sky, props. Hidden until the controller shows it."""
    solids.ground(b)  # the solid ground is there from the start, the scenery shows later
    env = b.node("Environment", shown=False)
    b.node(env + "/Ground", scale=[400, 1, 400])
    b.comp(env + "/Ground", "MeshRenderer", material=f"{theme}/ground")
    b.node(env + "/Terrain", pos=[-300, -0.5, -300])
    b.comp(env + "/Terrain", "Terrain", layers=[f"{theme}/grass", f"{theme}/rock"])
    b.node(env + "/Trees")
    b.comp(env + "/Trees", "MeshRenderer", material="env/trees")
    b.node(env + "/Snow", pos=[0, 30, 0], shown=False)
    b.comp(env + "/Snow", "Particles")
    if textures:
        b.comp(env, "TextureChanger",
               GreenMountainTex=["env/green_grass", "env/green_rock", "env/green_path"],
               SnowTex=["env/snow_field", "env/snow_rock", "env/snow_path"],
               DirtTex=["env/dirt_ground", "env/dirt_rock", "env/dirt_path"],
               trn=env + "/Terrain:Terrain", snowparticle=env + "/Snow", TreeMat="env/trees",
               SkyGreen="sky/green", SkyDirt="sky/dirt", SkySnow="sky/snow",
               GreenTree="env/tree_green", Snowtree="env/tree_snow")
    # Props that keep the place alive; none of them collides with anything.
    b.node(env + "/Windmill", pos=[-90, 0, 160])
    b.comp(env + "/Windmill", "MeshRenderer", material="props/windmill_tower")
    b.comp(env + "/Windmill", "MeshCollider", size=[3, 16, 3])
    b.node(env + "/Billboard", pos=[-60, 6, 220])
    b.comp(env + "/Billboard", "SpriteRenderer", sprite="props/billboard")
    b.node(env + "/Windmill/Blades", pos=[0, 14, 0])
    b.comp(env + "/Windmill/Blades", "MeshRenderer", material="props/windmill")
    b.comp(env + "/Windmill/Blades", "Rotate", Speed=1.5, z=True)
    b.node(env + "/Flag", pos=[40, 8, -30])
    b.comp(env + "/Flag", "MeshRenderer", material="props/flag")
    b.comp(env + "/Flag", "RotateMe", ySpeed=0.5)
    b.node(env + "/Balloon", pos=[120, 25, 90])
    b.comp(env + "/Balloon", "MeshRenderer", material="props/balloon")
    b.comp(env + "/Balloon", "AnimatedObject", isMoving=True, isPingPong=True, moveDistance=[0, 6, 0], speed=0.6)
    if theme == "night":
        for i, x in enumerate((-150, -90, -30, 30, 90, 150, 210)):
            lamp = b.node(f"{env}/Lamp{i}", pos=[x, 9, 60])
            b.comp(lamp, "Light", color=[1.0, 0.85, 0.6], intensity=1.4)
    if theme == "beach":
        b.node(env + "/Sea", pos=[0, -0.2, 420], scale=[900, 1, 300])
        b.comp(env + "/Sea", "MeshRenderer", material="beach/water")
        b.node(env + "/Boat", pos=[60, 0, 330])
        b.comp(env + "/Boat", "MeshRenderer", material="beach/boat")
        b.comp(env + "/Boat", "AnimatedObject", isRotating=True, rotationSpeed=[0, 0.05, 0], isMoving=True,
               isPingPong=True, moveDistance=[40, 0, 0], speed=2)
    if theme == "street":
        for i, x in enumerate((-200, -120, -40, 40, 120, 200)):
            blk = b.node(f"{env}/Block{i}", pos=[x, 0, 380])
            b.comp(blk, "MeshRenderer", material="street/building")
            solids.building(b, blk, [30, 18, 20])


def follow_camera(b, target=None, enabled=True):
    cam = b.node("FollowCamera", tag="MainCamera", pos=[0, 10, -16])
    b.comp(cam, "Camera", enabled=enabled, fieldOfView=60)
    fields = {"height": 10, "distance": 16}
    if target:
        fields["target"] = target
    b.comp(cam, "FollowCamera", **fields)
    b.comp(cam, "CameraShaker")
    return cam


def templates(b):
    """Objects copied into the level at run time (the root is hidden, the copies are not)."""
    b.node("Templates", shown=False)
    b.node("Templates/WreckCam")
    b.comp("Templates/WreckCam", "Camera", fieldOfView=50)
    b.comp("Templates/WreckCam", "CameraRotate", rotateSpeed=20)
    b.node("Templates/Blast")
    b.comp("Templates/Blast", "Particles")
    b.comp("Templates/Blast", "AudioSource", clip="sfx/explosion", playOnShow=True, spatial=True, minDistance=25)


def bus_lamps(b, bus):
    lamps = {}
    for group, names in (("Left", ("IndicatorFL", "IndicatorRL")), ("Right", ("IndicatorFR", "IndicatorRR")),
                         ("Brake", ("BrakeL", "BrakeR")), ("Reverse", ("ReverseL", "ReverseR"))):
        lamps[group] = []
        for n in names:
            side = -1.2 if n.endswith("L") else 1.2
            z = 4.9 if "F" in n[-2:] else -4.9
            p = b.node(f"{bus}/Lamps/{n}", pos=[side, 1.0, z], shown=False)
            b.comp(p, "Light", color=[1.0, 0.6, 0.0] if group in ("Left", "Right") else
                   ([1.0, 0.1, 0.1] if group == "Brake" else [1, 1, 1]), intensity=0.6)
            lamps[group].append(p)
    return lamps


def player_bus(b, start, career):
    """The bus of the Global_Game_Objects scenes: one body, five paint models."""
    bus = b.node("PlayerBus", tag="Player", pos=v3(start), rot=rot(start[2]))
    b.comp(bus, "BoxCollider", size=BUS_SIZE, center=[0, 1.5, 0])
    b.comp(bus, "RigidBody")
    b.comp(bus, "VehicleController", maxSpeed=17, acceleration=1.35, maxSteerAngle=35, wheelBase=6, mass=8000)
    b.node(bus + "/Models")
    models = []
    for i in range(5):
        m = b.node(f"{bus}/Models/Model{i}")
        b.comp(m, "MeshRenderer", material="bus/school" if i < 3 else f"bus/model{i}")
        models.append(m)
    b.comp(bus, "Bus_Activation", AllBuses=models)
    b.comp(bus, "Nos_Particles")
    lamps = bus_lamps(b, bus)
    end_cam = b.node(bus + "/EndCam", pos=[0, 6, -16], shown=False)
    b.comp(end_cam, "Camera", fieldOfView=55)
    if career:
        b.node(bus + "/Door", pos=[1.3, 1.0, 2.5])
        b.comp(bus + "/Door", "Animator", states=[{"name": "BusDoorOpen", "length": 0.8},
                                                  {"name": "BusDoorClose", "length": 0.8}])
        b.node(bus + "/Cam2", pos=[4, 3, 6], rot=[15, 210, 0], shown=False)
        b.comp(bus + "/Cam2", "Camera", fieldOfView=50)
        b.node(bus + "/Arrow", pos=[0, 4.2, 3])
        b.comp(bus + "/Arrow", "MeshRenderer", material="ui/arrow3d")
        bus_path(b, bus)
        b.comp(bus, "Bus_Colliders", BusPath=bus + "/BusPath", BusPathPosition=bus + "/PathAnchor", Cam2=bus + "/Cam2")
    else:
        b.node(bus + "/EndCamPath")
        for k, p in enumerate(([11, 5, -6], [11, 4, 9], [-9, 6, 12])):
            b.node(f"{bus}/EndCamPath/E{k}", pos=p)
        b.node(bus + "/EndCamPath/Final", pos=[0, 7, -15])
    return bus, lamps, end_cam


def bus_path(b, bus):
    """The walk from the roadside to the door and aboard; it rides with the bus."""
    b.node(bus + "/PathAnchor", pos=[0, 0, 0])
    b.node(bus + "/BusPath")
    b.comp(bus + "/BusPath", "PathContainer")
    for k, p in enumerate(([4.5, 0, 2.5], [1.5, 0, 2.5], [0.3, 0, 1.5])):
        b.node(f"{bus}/BusPath/W{k}", pos=p)


def route_markers(b, lvl, route):
    b.node(lvl + "/Route")
    for k, p in enumerate(route):
        b.node(f"{lvl}/Route/G{k}", pos=v3(p))


HURDLE_LOOK = {"car": "props/parked_car", "cone": "props/cone", "barrier": "props/barrier"}


def hurdles(b, lvl, items):
    if not items:
        return
    b.node(lvl + "/Hurdles")
    for k, h in enumerate(items):
        p = b.trigger(f"{lvl}/Hurdles/H{k}", [h["size"][0], 1.6, h["size"][1]], tag="Hurdle", pos=v3(h["pos"]))
        b.comp(p, "MeshRenderer", material=HURDLE_LOOK.get(h.get("kind", "cone"), "props/cone"))
        solids.hurdle(b, p, h.get("kind", "cone"), h["size"])


# ---------------------------------------------------------------- UI pieces

def message_panel(b):
    """The typed mission message of the narrator."""
    b.ui("Canvas/Message", shown=False, size=(700, 90), at=(0, 300))
    b.comp("Canvas/Message", "UiImage", sprite="ui/message")
    b.node("Canvas/Message/Text")
    b.comp("Canvas/Message/Text", "UiText", text="", fontSize=30)
    b.comp("Canvas/Message/Text", "TW_Regular", LaunchOnStart=True, timeOut=1, pointer=3)


def narrator(b):
    b.node("SoundManager")
    # The soldiers' footsteps last one walk to or from the bus; nothing stops them.
    for n, clip, loop, volume in (("Voice", None, False, 1), ("Background", "music/ambience", True, 0.6),
                                  ("Footsteps", "sfx/footsteps", False, 0.7)):
        b.node("SoundManager/" + n)
        fields = {"loop": loop}
        if clip:
            fields["clip"] = clip
        if volume != 1:
            fields["volume"] = volume
        b.comp("SoundManager/" + n, "AudioSource", **fields)
    b.comp("SoundManager", "GamePlay_Sound_Manager",
           StartMsg="voice/start", PickSoldier="voice/pick", GotoDropLocation="voice/goto_drop",
           DropsSoldiers="voice/dropping", GoodJobDriver="voice/good_job", YouBusted="voice/busted",
           LevelFailed="voice/level_failed",
           Notisfications="SoundManager/Voice:AudioSource", BackgroundSounds="SoundManager/Background:AudioSource",
           FootStepsSounds="SoundManager/Footsteps:AudioSource",
           TypewriterObj="Canvas/Message", TypewriterText="Canvas/Message/Text:UiText")


def coin_popup(b):
    b.ui("Canvas/CoinsText", text="+ coins", shown=False, size=(500, 80), at=(0, 120))
    b.s.set_fields("Canvas/CoinsText", "UiText", fontSize=44)
    b.ui("Canvas/GetCoins", shown=False, at=(0, 60))
    b.comp("Canvas/GetCoins", "Particles")


def driving_controls(b, brake_lights):
    """Pedals, steering and brake; the brake and reverse buttons light the bus's lamps."""
    c = b.ui("Canvas/DrivingUI/Controls", size=(1920, 300), at=(0, -400))
    # Pedals bottom right, steering bottom left, all thumb-sized with gaps
    # between them; the bus in the middle stays clear.
    b.button(c + "/Accelerator", "Go", [], at=(830, 10), size=(180, 220), font=34)
    b.comp(c + "/Accelerator", "PedalButton", kind=0)
    b.button(c + "/Reverse", "R", [], at=(440, -30), size=(140, 140), font=34)
    b.comp(c + "/Reverse", "PedalButton", kind=1)
    b.button(c + "/SteerLeft", "<", [], at=(-830, -10), size=(180, 180))
    b.comp(c + "/SteerLeft", "PedalButton", kind=2)
    b.button(c + "/SteerRight", ">", [], at=(-630, -10), size=(180, 180))
    b.comp(c + "/SteerRight", "PedalButton", kind=3)
    b.button(c + "/Brake", "Brake", [], at=(630, -30), size=(200, 160), font=32)
    b.comp(c + "/Brake", "BrakeButton")
    if brake_lights:
        b.comp(c + "/Reverse", "Press_Brake_Lights", isReverse=True)
        b.comp(c + "/Brake", "Press_Brake_Lights", isReverse=False)
    return c


def panel(b, path, title, shown=False, height=720):
    b.ui(path, shown=shown, size=(900, height))
    b.comp(path, "UiImage", sprite="ui/panel")
    b.node(path + "/Title")
    b.comp(path + "/Title", "UiText", text=title, fontSize=40)
    return path


REWARD_CAPTIONS = {"LevelReward": "Level reward", "BonusReward": "Bonus", "TotalReward": "Total", "Coins": "Coins"}


def reward_rows(b, page, names, top):
    """The coin rows of a completion panel: a caption on the left, the amount on the right."""
    for k, n in enumerate(names):
        y = top - 56 * k
        b.label(f"{page}/{n}Caption", REWARD_CAPTIONS[n], at=(-130, y), size=(360, 52), font=30,
                color=[0.85, 0.88, 0.95, 1])
        b.ui(f"{page}/{n}", text="0", size=(300, 52), at=(170, y))
        b.s.set_fields(f"{page}/{n}", "UiText", fontSize=34)


# ---------------------------------------------------------------- Global_Game_Objects scenes

PARKING_MODES = {
    # file: scene, look, next-level operation, environment themes, the older scene's extras
    "night_parking_lot": dict(scene="Night Parking Lot", theme="night", next="NextTest", textures=False, older=False),
    "day_parking_lot": dict(scene="Day Parking Lot", theme="day", next="NextTest", textures=True, older=False),
    "beach_parking": dict(scene="BeachParking", theme="beach", next="NextWaterland", textures=False, older=False),
    "street_parking": dict(scene="Street Parking", theme="street", next="NextStreetParking", textures=True,
                           older=False),
    "parking_mode": dict(scene="ParkingMode", theme="day", next="NextLevelParking", textures=True, older=True),
}

GGO = "GameController:Global_Game_Objects"


def ggo_scene_head(b):
    ads_manager(b)
    b.node("VehicleSettings")
    b.comp("VehicleSettings", "VehicleSettings", startEngineOnCreate=True)
    b.node("GameController")


def ggo_ui(b, older, parking, next_op, end_cam=None):
    """HUD, controls, intro buttons, overlays and panels of a Global_Game_Objects scene."""
    b.ui("Canvas", size=(1920, 1080))
    b.comp("Canvas", "Canvas", sortOrder=1)
    b.node("Canvas/DrivingUI")
    hud = b.ui("Canvas/DrivingUI/HUD", size=(1920, 200), at=(0, 440))
    b.backing(hud + "/CrashBacking", size=(280, 150), at=(-800, 10))
    b.ui(hud + "/CrashChances", text="3", size=(240, 70), at=(-800, -20))
    b.s.set_fields(hud + "/CrashChances", "UiText", fontSize=52)
    b.ui(hud + "/CrashLabel", text="Crashes left", size=(240, 50), at=(-800, 45))
    # the HUD goes while paused
    b.button(hud + "/Pause", "||", [call(GGO, "Pause")], at=(860, 10), size=(130, 130))
    driving_controls(b, brake_lights=True)
    start = b.button("Canvas/DrivingUI/StartEngine", "Start Engine",
                     [call("PlayerBus:VehicleController", "StartEngine"),
                      call("Canvas/DrivingUI/StartEngine:FadeEnableFalse", "thisEnablefalse")], shown=False,
                     at=(700, -180), size=(380, 110), font=34)
    b.comp(start, "FadeEnableFalse")
    # The controls come up with the start button, once the intro has handed over.
    b.node(start + "/ShowControls")
    b.comp(start + "/ShowControls", "EnableGameObjectInHierarchy", Next="Canvas/DrivingUI/Controls", Delay=0.5)
    b.button("Canvas/DrivingUI/SkipIntro", "Skip", [call(GGO, "SkipCutScene")], shown=False, at=(800, 300))
    if older:
        b.button(hud + "/ControlScheme", "Controls", [call(hud + "/ControlScheme:playuiSteering", "ChangeControl")],
                 at=(640, 10), size=(260, 110))
        b.comp(hud + "/ControlScheme", "playuiSteering", ChangeControlButton=hud + "/ControlScheme:UiImage",
               Steering="ui/steering", Tilt="ui/tilt", Arrows="ui/arrows")

    b.ui("Canvas/Fade", shown=False, size=(1920, 1080))
    b.comp("Canvas/Fade", "UiImage", sprite="ui/black", color=[0, 0, 0, 0.6])
    b.self_hiding("Canvas/Fade", 0.8)
    mission = b.ui("Canvas/Mission", text="Park the bus inside the marked spot." if parking else
                   "Pick up the children and take them to school.", shown=False, size=(800, 200), at=(0, 200))
    b.self_hiding(mission, 5)
    b.button(mission + "/Ok", "OK", [call(mission + ":FadeEnableFalse", "thisEnablefalse")], at=(0, -90),
             size=(220, 100))
    b.ui("Canvas/ParkedBanner", text="Parked!", shown=False, size=(700, 110), at=(0, 300))  # above the bus
    b.s.set_fields("Canvas/ParkedBanner", "UiText", fontSize=64)
    b.ui("Canvas/MissionFailed", text="Mission Failed", shown=False, size=(700, 110), at=(0, 300))  # above the bus
    b.s.set_fields("Canvas/MissionFailed", "UiText", fontSize=64)
    b.node("Canvas/SuccessFx", shown=False)
    b.comp("Canvas/SuccessFx", "Particles")

    restart = call("PlayUi:playuiController", "Restart") if older else call(GGO, "RestartParking")
    p = panel(b, "Canvas/PausePanel", "Paused")
    b.button(p + "/Resume", "Resume", [call(GGO, "Resume")], at=(0, 150))
    b.button(p + "/Restart", "Restart", [restart], at=(0, 30))
    b.button(p + "/Home", "Home", [call(GGO, "Home")], at=(0, -90))
    if older:
        b.button(p + "/Sound", "Sound", [call("PlayUi:playuiController", "SoundSetting")], at=(-200, -230),
                 size=(300, 100))
        b.button(p + "/Music", "Music", [call("PlayUi:playuiController", "MusicSetting")], at=(200, -230),
                 size=(300, 100))

    p = panel(b, "Canvas/CompletePanel", "Level Complete")
    b.comp(p, "DisableMainUiCanvas", MainUiCanvas="Canvas/DrivingUI")
    page1 = p + "/Page1" if older else p
    if older:
        b.node(page1)
    reward_rows(b, page1, ["LevelReward", "BonusReward", "TotalReward"] + ([] if parking else ["Coins"]),
                top=130 if older else 200)
    nxt = [call(GGO, next_op)]
    if older:
        b.node(page1 + "/Stars")
        stars = [b.node(f"{page1}/Stars/Star{k}", pos=[-120 + 120 * k, 200, 0]) for k in range(3)]
        for k, s in enumerate(stars):
            # Sized, or a star would take the whole panel's rectangle.
            b.comp(s, "UiRect", anchoredPosition=[-120 + 120 * k, 200], size=[100, 100])
            b.comp(s, "UiImage", sprite="ui/star")
        b.comp(page1 + "/Stars", "starFxController", starFX=stars, ea=3, delay=0.4, currentDelay=0.8)
        b.button(page1 + "/Continue", "Continue", [call("PlayUi:playuiController", "LvlCompleteProceedNext")],
                 at=(0, -140))  # above the free-view button
        page2 = b.node(p + "/Page2", shown=False)
        b.button(page2 + "/Next", "Next", nxt, at=(0, 150))
        b.button(page2 + "/Restart", "Restart", [restart], at=(0, 30))
        b.button(page2 + "/Home", "Home", [call(GGO, "Home")], at=(0, -90))
    else:
        b.button(p + "/Next", "Next", nxt, at=(0, -50))
        b.button(p + "/Restart", "Restart", [restart], at=(-200, -170), size=(300, 100))
        b.button(p + "/Home", "Home", [call(GGO, "Home")], at=(200, -170), size=(300, 100))
    if end_cam:
        b.button(p + "/FreeView", "Look around", [call(end_cam + ":LerpCameraAnimation", "SetFollowCam")],
                 shown=False, at=(0, -285), size=(360, 96))

    p = panel(b, "Canvas/FailPanel", "Level Failed")
    b.button(p + "/Restart", "Retry", [restart], at=(0, 150))
    b.button(p + "/Home", "Home", [call(GGO, "Home")], at=(0, 30))
    b.button(p + "/SkipByVideo", "Skip level (video)", [call(GGO, "AdVidShow")], at=(0, -90), size=(460, 100))
    if older:
        b.button(p + "/SkipByCoins", "Skip level (1000 coins)",
                 [call("PlayUi:playuiController", "SkipLevel", obj_arg("Canvas/NotEnoughCoins"))], at=(0, -210),
                 size=(460, 100))
        nc = panel(b, "Canvas/NotEnoughCoins", "Not enough coins")
        b.button(nc + "/Ok", "OK", [call("PlayUi:playuiController", "CloseGameObject", obj_arg(nc))])
    p = panel(b, "Canvas/VideoNotAvailable", "No video available")
    b.comp(p, "FadeEnableFalse")
    b.button(p + "/Ok", "OK", [call(p + ":FadeEnableFalse", "thisEnablefalse")])

    if older:
        how = panel(b, "Canvas/HowToPlay", "How to play", shown=True)
        b.ui(how + "/Steer", text="Steer with the wheel buttons at the bottom left.", size=(760, 60), at=(0, 170))
        b.ui(how + "/Pedals", text="Go, Brake and R (reverse) are at the bottom right.", size=(760, 60),
             at=(0, 100))
        b.ui(how + "/Goal", text="Follow the arrows and don't crash more than three times.", size=(760, 60),
             at=(0, 30))
        b.button(how + "/Ok", "Play", [call("PlayUi:playuiController", "CloseGameObject", obj_arg(how))],
                 at=(0, -150))
        q = panel(b, "Canvas/QuitPanel", "Quit the game?")
        b.button(q + "/Yes", "Yes", [call("QuitPrompt:QuitScript", "YesClick")], at=(-190, 0), size=(300, 100))
        b.button(q + "/No", "No", [call("QuitPrompt:QuitScript", "NoClick")], at=(190, 0), size=(300, 100))


def older_scene_parts(b):
    """The in-game menu controller and the back-key quit prompt of the older scenes."""
    b.node("Music")
    b.comp("Music", "AudioSource", clip="music/level", loop=True, playOnShow=True)
    b.node("PlayUi")
    b.comp("PlayUi", "playuiController", PauseCanvas="Canvas/PausePanel",
           CompleteLvlPart1="Canvas/CompletePanel/Page1", CompleteLvlPart2="Canvas/CompletePanel/Page2",
           music_ON="ui/music_on", music_Off="ui/music_off", soundOn="ui/sound_on", soundOff="ui/sound_off",
           btnSound="Canvas/PausePanel/Sound:UiImage", btnMusic="Canvas/PausePanel/Music:UiImage",
           BackgroundSound="Music:AudioSource", Instruction="Canvas/HowToPlay")
    b.node("QuitPrompt")
    b.comp("QuitPrompt", "QuitScript", quit="Canvas/QuitPanel")


def intro_cutscene(b, lvl, wps, start):
    """The level's intro flight, shown by the controller two seconds into the level."""
    s = tuple(start[:2])
    first = wps[0]
    b.node(lvl + "/IntroPath")
    pts = []
    for k, w in enumerate(wps):
        pts.append(b.node(f"{lvl}/IntroPath/W{k}", pos=w))
    back = add(s, fwd(start[2]), -12)
    b.node(lvl + "/IntroPath/Final", pos=v3(back, 5))
    cam = b.node(lvl + "/Intro", pos=[first[0], first[1] + 12, first[2]], shown=False)
    b.comp(cam, "Camera", fieldOfView=55)
    b.comp(cam, "Level_Start_CutScene", waypoints=pts, StartEngineButton="Canvas/DrivingUI/StartEngine",
           followCam="FollowCamera", Fade="Canvas/Fade", CutSceneObj=cam, animSpeedd=3.0, minStopDistance=1.0,
           finalPosition=lvl + "/IntroPath/Final")
    return cam


def ggo_controller(b, numbers, parking):
    """The level controller; its per-level lists are indexed by level number (gaps stay empty)."""
    top = max(numbers) + 1

    def per_level(fmt):
        return [fmt.format(i) if i in numbers else None for i in range(top)]

    b.comp("GameController", "Global_Game_Objects",
           AllEnvironemnt="Environment",
           CutscenesObjects=per_level("Level{}/Intro"),
           Levels=per_level("Level{}"),
           StartPosition=per_level("Level{}/Start"),
           HUD="Canvas/DrivingUI/HUD", CameraFade="Canvas/Fade", All_Controller_Btn="Canvas/DrivingUI/Controls",
           Start_Engine_Btn="Canvas/DrivingUI/StartEngine", CompletePenal="Canvas/CompletePanel",
           Pause_Penal="Canvas/PausePanel", Fail_Penal="Canvas/FailPanel", MissionFailedText="Canvas/MissionFailed",
           FollowCam="FollowCamera:Camera", IsparkingMode=parking, instructionsPenal="Canvas/Mission",
           SuccessWinParticles="Canvas/SuccessFx", VideoNotAvailablePenal="Canvas/VideoNotAvailable",
           SkipCutSceneBtn="Canvas/DrivingUI/SkipIntro",
           LevelRewardText=reward_text(b, "LevelReward"), BonusRewardText=reward_text(b, "BonusReward"),
           TotalRewardText=reward_text(b, "TotalReward"),
           CrashChanceText="Canvas/DrivingUI/HUD/CrashChances:UiText",
           SchoolBusMat="bus/school", Bus1="bus/paint_yellow", Bus2="bus/paint_blue", Bus3="bus/paint_red",
           HitPoints=3, vehicleSettings="VehicleSettings:VehicleSettings")


def reward_text(b, name):
    page = "Canvas/CompletePanel/Page1" if b.s.has("Canvas/CompletePanel/Page1") else "Canvas/CompletePanel"
    return f"{page}/{name}:UiText"


def bus_script(b, bus, lamps, end_cam):
    b.comp(bus, "Player_Bus_Script", _shakeInstance="FollowCamera:CameraShaker",
           LeftIndicatorLights=lamps["Left"], RightIndicatorLights=lamps["Right"], BreakeLights=lamps["Brake"],
           ReverseLights=lamps["Reverse"], EndAnimCam=end_cam, LogoParking="Canvas/ParkedBanner",
           BrakeBtn="Canvas/DrivingUI/Controls/Brake")


def spot_geometry(lv):
    sp = lv["spot"]
    S = tuple(sp["pos"])
    hs = sp["heading"]
    w, ln = sp["size"]
    entry = add(S, fwd(hs), -(ln / 2 + ENTRY_RUN))
    return S, hs, w, ln, entry


def check_parking_level(where, lv):
    start, route = lv["start"], lv["route"]
    check_route(where, start, route)
    S, hs, w, ln, entry = spot_geometry(lv)
    if hs % 90:
        raise LayoutError(f"{where}: spots are axis-aligned (heading a multiple of 90)")
    if w < BUS_SIZE[0] + 1.0 or ln < BUS_SIZE[2] + 1.0:
        raise LayoutError(f"{where}: a {w} x {ln} spot leaves the bus no room")
    last = tuple(route[-1])
    if turn(heading_of(last, entry), hs) > 1 or math.hypot(entry[0] - last[0], entry[1] - last[1]) < 10:
        raise LayoutError(f"{where}: the route must end on the spot's axis at least 10 m before the run-in")
    if len(route) >= 2 and turn(heading_of(tuple(route[-2]), last), hs) > 1:
        raise LayoutError(f"{where}: the last route leg must already run along the spot's axis")
    # The way the bus drives (route, run-in, spot) keeps clear of every hurdle.
    way = list(route) + [list(entry), list(S)]
    for k, h in enumerate(lv.get("hurdles", [])):
        need = BUS_SIZE[0] / 2 + min(h["size"]) / 2 + 0.2
        if clearance(tuple(h["pos"]), start, way) < need:
            raise LayoutError(f"{where}: hurdle {k} stands in the bus's way")
    if len(lv.get("intro", [])) < 1:
        raise LayoutError(f"{where}: the intro needs at least one waypoint")


def parking_level(b, i, lv):
    lvl = b.node(f"Level{i}", shown=False)
    start = lv["start"]
    b.node(lvl + "/Start", pos=v3(start), rot=rot(start[2]))
    S, hs, w, ln, entry = spot_geometry(lv)
    spot = b.trigger(lvl + "/Spot", [w, 5.0, ln], center_y=2.0, tag="Parking", pos=v3(S), rot=rot(hs))
    b.comp(spot, "MeshRenderer", material=f"parking/spot{i}")
    b.comp(spot, "EndTrigger", ParkingMat=f"parking/spot{i}")
    logo = b.node(spot + "/Logo", tag="BusParkingLogo", pos=[0, 5, 0])
    b.comp(logo, "MeshRenderer", material="parking/logo")
    b.comp(logo, "AnimatedObject", isRotating=True, rotationSpeed=[0, 1.5, 0], isMoving=True, isPingPong=True,
           moveDistance=[0, 1, 0], speed=0.8)
    b.node(lvl + "/Entry", pos=v3(entry), rot=rot(hs))
    route_markers(b, lvl, lv["route"])
    hurdles(b, lvl, lv.get("hurdles", []))
    intro_cutscene(b, lvl, lv["intro"], start)
    solids.spot_kerb(b, lvl, S, hs, ln, w)
    solids.perimeter(b, lvl, [start[:2], *lv["route"], entry, S] + [h["pos"] for h in lv.get("hurdles", [])], 25)


def numbered_levels(data):
    """Level number -> layout: the list, then any extra numbers (a menu may open a level far beyond it)."""
    levels = dict(enumerate(data["levels"]))
    for k, lv in data.get("extraLevels", {}).items():
        if int(k) in levels:
            raise LayoutError(f"extra level {k} is in the list already")
        levels[int(k)] = lv
    return levels


def build_parking(stem, data):
    mode = PARKING_MODES[stem]
    levels = numbered_levels(data)
    for i, lv in levels.items():
        check_parking_level(f"{stem} level {i}", lv)
    b = Builder(mode["scene"])
    ggo_scene_head(b)
    if mode["older"]:
        older_scene_parts(b)
    else:
        b.node("Music")
        b.comp("Music", "AudioSource", clip="music/level", loop=True, playOnShow=True, volume=0.7)
    environment(b, mode["theme"], mode["textures"])
    bus, lamps, end_cam = player_bus(b, levels[0]["start"], career=False)
    follow_camera(b, target=bus)
    for i, lv in levels.items():
        parking_level(b, i, lv)
        dress_parking_level(b, i, lv, mode["theme"])
    ggo_ui(b, mode["older"], True, mode["next"], end_cam=end_cam)
    # The end-of-level camera circles the parked bus, then concludes the level.
    b.comp(end_cam, "LerpCameraAnimation", waypoints=[f"{bus}/EndCamPath/E{k}" for k in range(3)],
           StartEngineButton="Canvas/CompletePanel/FreeView", followCam="FollowCamera", Fade="Canvas/Fade",
           animSpeedd=3.0, minStopDistance=1.0, finalPosition=bus + "/EndCamPath/Final", isParkingMode=True)
    bus_script(b, bus, lamps, end_cam)
    ggo_controller(b, set(levels), parking=True)
    sky_and_sun(b, mode["theme"])
    dress_environment(b, mode["theme"], parking_ways(levels), mode["textures"])
    dress_player_bus(b, bus, lamps, night=mode["theme"] == "night")
    if mode["theme"] == "street":
        dress_street(b, parking_ways(levels))
    if mode["theme"] == "night":
        dress_street(b, parking_ways(levels), count=10, keep=40, night=True)  # the town beyond the lot
    dress_particles(b)
    return b, len(levels)


# ---------------------------------------------------------------- career with children ("CareerMode")

def stop_geometry(route, hs, idx):
    """Where the bus stands at a stop: it halts as soon as its nose touches the stop's box."""
    P = tuple(route[idx])
    h = hs[idx]
    centre = add(P, fwd(h), -(STOP_HALF + BUS_SIZE[2] / 2))
    return P, h, centre


def path_container(b, path, points, y=0.0):
    b.node(path)
    b.comp(path, "PathContainer")
    for k, p in enumerate(points):
        b.node(f"{path}/W{k}", pos=v3(p, y))
    return path


def wheels(b, car):
    for k, (x, z) in enumerate(((-0.9, 1.4), (0.9, 1.4), (-0.9, -1.4), (0.9, -1.4))):
        w = b.node(f"{car}/Wheel{k}", pos=[x, 0.35, z])
        b.comp(w, "MeshRenderer", material="traffic/wheel")
        b.comp(w, "AI_Vehicle_Tyre_Rotate", IsRotate=True)


def traffic_car(b, car, path_pts, speed, look, events=None, parked=None, gate_open=(), gate_close=()):
    """A computer-driven car on a laid-out path, with a sensor ahead that halts it for the bus."""
    h = heading_of(path_pts[0], path_pts[1])
    b.node(car, pos=v3(path_pts[0]), rot=rot(h))
    b.comp(car, "MeshRenderer", material=look)
    wheels(b, car)
    path_container(b, car + "Path", path_pts)
    mover = {"path": car + "Path:PathContainer", "speed": speed, "moveOnShow": True}
    if events:
        mover["waypointEvents"] = events
    if parked:
        mover["onPathEnd"] = parked
    b.comp(car, "PathMover", enabled=False, **mover)
    b.comp(car, "AI_Crossing_Vehicle_Parking", GateOpen=list(gate_open), GeteClose=list(gate_close))
    b.trigger(car + "/Sensor", [6, 3, 8], pos=[0, 0, 7])
    b.comp(car + "/Sensor", "AI_Traffic_Sensor", AI_Vehicle=car + ":AI_Crossing_Vehicle_Parking")
    solids.traffic_car(b, car)


def barrier(b, path, pos, h):
    b.node(path, pos=v3(pos), rot=rot(h))
    b.comp(path, "MeshRenderer", material="traffic/barrier")
    b.comp(path, "Animator", states=[{"name": "Barrier", "length": 1.2}, {"name": "Berrier", "length": 1.2},
                                     {"name": "BerrierClose", "length": 1.2}])
    return path + ":Animator"


def traffic_light(b, path, pos, h, controls):
    b.node(path, pos=v3(pos), rot=rot(h))
    b.comp(path, "MeshRenderer", material="traffic/signal_pole")
    lamps = {}
    for k, (n, col) in enumerate((("Red1", [1, 0, 0]), ("Red2", [1, 0, 0]), ("Yellow", [1, 0.8, 0]),
                                  ("Green", [0, 1, 0]))):
        p = b.node(f"{path}/{n}", pos=[0, 5 - 0.6 * k, 0], shown=False)
        b.comp(p, "Light", color=col, intensity=1.0)
        lamps[n] = p
    b.comp(path, "Traffic_Signal_Wait", All_Controls=controls, RedLight1=lamps["Red1"], RedLight2=lamps["Red2"],
           YellowLight=lamps["Yellow"], GreenLight=lamps["Green"])


def mine(b, path, pos, fail_panel, main_cam):
    b.trigger(path, [3, 2, 3], pos=v3(pos))
    b.comp(path, "MeshRenderer", material="props/mine_marker")
    b.node(path + "/Charge")
    b.comp(path + "/Charge", "MeshRenderer", material="props/mine")
    b.comp(path, "Bomb_Blast", DestroyCam="Templates/WreckCam", Blast_Particels="Templates/Blast",
           Fail_Penal=fail_panel, Main_Cam=main_cam, CamShake=main_cam + ":CameraShaker")
    sign = b.node(path + "Sign", pos=v3(add(tuple(pos), (0, 1), -4)))
    b.comp(sign, "MeshRenderer", material="props/danger_sign")


def bridge(b, path, a, c, follow):
    mid = ((a[0] + c[0]) / 2, (a[1] + c[1]) / 2)
    h = heading_of(a, c)
    b.trigger(path, [10, 6, 12], pos=v3(mid), rot=rot(h))
    b.comp(path, "Bridge_Cam_Height", followCamera=follow)
    b.node(path + "/Deck", pos=[0, 5.5, 0])
    b.comp(path + "/Deck", "MeshRenderer", material="props/bridge")


def check_career_level(where, lv, keys):
    hs = check_route(where, lv["start"], lv["route"])
    n = len(lv["route"])
    for k in keys:
        if k in lv and not 0 <= lv[k] < n:
            raise LayoutError(f"{where}: {k} = {lv[k]} is not a route index")
    if lv["drop"] != n - 1:
        raise LayoutError(f"{where}: the drop is the last point of the route")
    if n < 2 or turn(hs[-1], hs[-2]) > 1:
        raise LayoutError(f"{where}: the run to the drop must be straight")
    for m in lv.get("mines", []):
        if clearance(tuple(m), lv["start"], lv["route"]) < 9:
            raise LayoutError(f"{where}: mine {m} lies on the route")
    return hs


def children_stop(b, stop, kind, route, hs, idx, wait, walk, drop_point, is_drop=False):
    P, h, _ = stop_geometry(route, hs, idx)
    b.trigger(stop, [8, 4, 8], pos=v3(P), rot=rot(h))
    b.comp(stop, "MeshRenderer", material="career/bus_stop")
    b.node(stop + "/Parking", pos=[0, 0.05, 0])
    b.comp(stop + "/Parking", "MeshRenderer", material="career/parking_mark")
    b.node(stop + "/ParkPose", pos=[0, 0, 0])
    path_container(b, stop + "/KidsPath", [])
    kids = []
    b.node(stop + "/Kids")
    for k, p in enumerate(wait):
        kid = b.node(f"{stop}/Kids/Kid{k}", pos=local_of(P, h, p))
        b.comp(kid, "MeshRenderer", material=f"career/child{k % 3}")
        b.comp(kid, "Animator")
        fields = {"path": stop + "/KidsPath:PathContainer", "speed": 2.5, "moveToPath": True}
        if k == len(wait) - 1:
            fields["onPathEnd"] = [call(f"{stop}:{kind}", "Child_Picked"), call(f"{stop}:{kind}", "GetcOins")]
        b.comp(kid, "PathMover", enabled=False, **fields)
        kids.append(kid)
    for k, p in enumerate(walk):
        b.node(f"{stop}/KidsPath/W{k}", pos=local_of(P, h, p))
    fields = dict(Bus_door_anim="PlayerBus/Door:Animator", Childs=kids, MainCam="FollowCamera",
                  Bus_Cam2="PlayerBus/Cam2", Player_Bus="PlayerBus", Fade="Canvas/Fade",
                  coinsText="Canvas/CoinsText", get_Coins="Canvas/GetCoins", Drop_Point=drop_point,
                  parking=stop + "/Parking", ZoomIn="Canvas/ZoomIn", ParkingImage="Canvas/ParkingGauge:UiImage",
                  Bus_Parking_Pos=stop + "/ParkPose")
    if kind == "Pick_Children":
        fields["IsDrop"] = is_drop
    b.comp(stop, kind, **fields)


def local_of(P, h, p):
    """World point p as a local position under an object at P turned by heading h."""
    dx, dz = p[0] - P[0], p[1] - P[1]
    r, f = right(h), fwd(h)
    return [round(dx * r[0] + dz * r[1], 2), 0.0, round(dx * f[0] + dz * f[1], 2)]


def drop_stop(b, stop, route, hs, idx, walk, count):
    P, h, _ = stop_geometry(route, hs, idx)
    b.trigger(stop, [8, 4, 8], pos=v3(P), rot=rot(h))
    b.comp(stop, "MeshRenderer", material="career/school_stop")
    b.node(stop + "/Marker", pos=[0, 0.05, 0])
    b.comp(stop + "/Marker", "MeshRenderer", material="career/parking_mark")
    path_container(b, stop + "/KidsPath", [])
    for k, p in enumerate(walk):
        b.node(f"{stop}/KidsPath/W{k}", pos=local_of(P, h, p))
    kids = []
    b.node(stop + "/Kids")
    for k in range(count):
        kid = b.node(f"{stop}/Kids/Kid{k}", shown=False)
        b.comp(kid, "MeshRenderer", material=f"career/child{k % 3}")
        b.comp(kid, "Animator")
        fields = {"path": stop + "/KidsPath:PathContainer", "speed": 2.5 - 0.3 * k}
        if k == count - 1:
            fields["onPathEnd"] = [call(stop + ":Drop_Point", "Level_Complete")]
        b.comp(kid, "PathMover", **fields)
        kids.append(kid)
    b.comp(stop, "Drop_Point", Bus_Door="PlayerBus/Door:Animator", Drop_Childs=kids, MainCam="FollowCamera",
           Bus_Cam2="PlayerBus/Cam2", Player_Bus="PlayerBus", Fade="Canvas/Fade",
           Complete_Penal="Canvas/CompletePanel", BUS_UI="Canvas/DrivingUI", coinsText="Canvas/CoinsText",
           get_Coins="Canvas/GetCoins", DropParking=stop + "/Marker", ZoomIn="Canvas/ZoomIn",
           total_Coins_Text="Canvas/CompletePanel/Page1/Coins:UiText")


def career_mode_level(b, i, lv):
    lvl = b.node(f"Level{i}", shown=False)
    start, route = lv["start"], lv["route"]
    hs = headings(start, route)
    b.node(lvl + "/Start", pos=v3(start), rot=rot(start[2]))
    route_markers(b, lvl, route)
    intro_cutscene(b, lvl, lv["intro"], start)
    p1, p2, drop = lv["pickup"], lv.get("pickup2"), lv["drop"]
    legs = [(lvl, 0, p1)]
    legs.append((lvl + "/Leg2", p1 + 1, p2 if p2 is not None else drop))
    if p2 is not None:
        legs.append((lvl + "/Leg3", p2 + 1, drop))
    for g, _, _ in legs[1:]:
        b.node(g, shown=False)

    def leg_of(idx):
        for g, a, z in legs:
            if a <= idx <= z:
                return g
        raise LayoutError(f"career_mode level {i}: route index {idx} is in no leg")

    # Leg 1: direction targets up to the school gate and the first pickup.
    arrows = lv["arrows"]
    for k, idx in enumerate(arrows):
        t = b.trigger(f"{lvl}/Target{k}", [7, 4, 7], pos=v3(route[idx]), shown=(k == 0))
        b.comp(t, "MeshRenderer", material="career/target")
    for k, idx in enumerate(arrows):
        nxt = f"{lvl}/Target{k + 1}" if k + 1 < len(arrows) else f"{lvl}/Pickup"
        b.comp(f"{lvl}/Target{k}", "Direction_Arrow", Arrow="PlayerBus/Arrow", Next_Direction=nxt,
               Look="TargetBeacon", Flash_Img="Canvas/Flash")
    if "gate" in lv:
        P, h = route[lv["gate"]], hs[lv["gate"]]
        gate = b.node(lvl + "/SchoolGate", pos=v3(add(tuple(P), fwd(h), 9)), rot=rot(h))
        b.comp(gate, "MeshRenderer", material="career/gate")
        b.comp(gate, "Animator", enabled=False, states=[{"name": "Open", "length": 2}], defaultState="Open")
        solids.gate_posts(b, gate, 5.0)
        t = b.trigger(lvl + "/GateWait", [8, 4, 6], pos=v3(P), rot=rot(h))
        b.comp(t, "WaitForOpenGate", WaitPng="Canvas/WaitSign", DoorOpen=gate + ":Animator")

    # Pointed checkpoints on the later legs, each showing the next.
    # A checkpoint with a traffic light sits in a group with the light, so that
    # showing the way to it also starts the light.
    cps = lv["checkpoints"]
    signal = lv.get("signal")
    target = {}  # route index -> (object shown to lead there, checkpoint object)
    for n_, idx in enumerate(cps):
        g = leg_of(idx)
        first_of_leg = n_ == 0 or leg_of(cps[n_ - 1]) != g
        if idx == signal:
            grp = b.node(f"{g}/Signal", pos=v3(route[idx]), shown=first_of_leg)
            cp = b.trigger(f"{grp}/CP{idx}", [7, 4, 7], pos=[0, 0, 0])
            traffic_light(b, grp + "/TrafficLight", add((0, 0), right(hs[idx]), 6), hs[idx],
                          "Canvas/DrivingUI/Controls")
            target[idx] = (grp, cp)
        else:
            cp = b.trigger(f"{g}/CP{idx}", [7, 4, 7], pos=v3(route[idx]), shown=first_of_leg)
            target[idx] = (cp, cp)
        b.comp(cp, "MeshRenderer", material="career/checkpoint")
    for n_, idx in enumerate(cps):
        fields = {"DirectionArrow": "PlayerBus/Arrow"}
        if n_ + 1 < len(cps) and leg_of(cps[n_ + 1]) == leg_of(idx):
            fields["NextCheck"] = target[cps[n_ + 1]][0]
        elif p2 is not None and leg_of(idx) == legs[1][0]:
            fields["NextCheck"] = legs[1][0] + "/Pickup2"  # already there; the arrow stays for the last leg
        b.comp(target[idx][1], "GetCheckPointPosition", **fields)

    # Stops.
    children_stop(b, lvl + "/Pickup", "Pick_Children", route, hs, p1, lv["children"], lv["childWalk"],
                  drop_point=legs[1][0])
    if p2 is not None:
        children_stop(b, legs[1][0] + "/Pickup2", "Pick_Children2", route, hs, p2, lv["children2"],
                      lv["childWalk2"], drop_point=legs[2][0])
    drop_stop(b, leg_of(drop) + "/Drop", route, hs, drop, lv["dropWalk"], lv.get("dropChildren", 3))

    if "school" in lv:
        P, h = route[lv["school"]], hs[lv["school"]]
        t = b.trigger(leg_of(lv["school"]) + "/DropSchoolGate", [8, 4, 6], pos=v3(P), rot=rot(h))
        b.comp(t, "MeshRenderer", material="career/gate")
        b.comp(t, "Animator", enabled=False, states=[{"name": "Open", "length": 2}], defaultState="Open")
        b.comp(t, "Open_School_Gate")
        solids.gate_posts(b, t, 5.0)

    if "cross" in lv:
        idx = lv["cross"]
        g = leg_of(idx)
        P, h = tuple(route[idx]), hs[idx]
        road = barrier(b, g + "/RoadBarrier", add(P, fwd(h), 8), h)
        solids.gate_posts(b, g + "/RoadBarrier", 5.0)
        side = barrier(b, g + "/SideBarrier", add(add(P, fwd(h), 8), right(h), 7), h)
        cars = []
        for k, (along, sgn) in enumerate(((13, 1), (17, -1))):
            c0 = add(add(P, fwd(h), along), right(h), -35 * sgn)
            c1 = add(add(P, fwd(h), along), right(h), 35 * sgn)
            car = f"{g}/CrossCar{k}"
            # the barriers swap back once the traffic has gone by
            traffic_car(b, car, [c0, add(add(P, fwd(h), along), right(h), 0), c1], 9, f"traffic/car{k}",
                        parked=[call(car + ":AI_Crossing_Vehicle_Parking", "vehicle_Parked")],
                        gate_open=[road], gate_close=[side])
            cars.append(car + ":PathMover")
        t = b.trigger(g + "/Crossing", [8, 4, 6], pos=v3(P), rot=rot(h))
        b.comp(t, "Wait_For_Traffic_Cross", WaitPng="Canvas/WaitTraffic", GateOpen=[side], GateClose=[road],
               AIVehicles=cars)

    if "traffic" in lv:
        idx = lv["traffic"]
        g = leg_of(idx)
        P, h = tuple(route[idx]), hs[idx]
        J = add(P, fwd(h), 20)
        car = f"{g}/JunctionCar"
        traffic_car(b, car, [add(J, right(h), -25), add(J, right(h), -8), add(J, right(h), 40)], 14,
                    "traffic/car2", events=[{"waypoint": 1, "target": car + ":AI_Crossing_Vehicle_Parking",
                                             "call": "PauseSpline"}])
        t = b.trigger(g + "/TrafficStart", [8, 4, 6], pos=v3(P), rot=rot(h))
        b.comp(t, "Active_Object_Spline", Spline_Object=car)

    if "bridge" in lv:
        idx = lv["bridge"]
        a = tuple(route[idx - 1]) if idx > 0 else tuple(start[:2])
        bridge(b, leg_of(idx) + "/Bridge", a, tuple(route[idx]), "FollowCamera:FollowCamera")

    for k, m in enumerate(lv.get("mines", [])):
        mine(b, f"{lvl}/Mine{k}", m, "Canvas/FailPanel", "FollowCamera")
    hurdles(b, lvl, [{"pos": c, "size": [1, 1], "kind": "cone"} for c in lv.get("hurdles", [])])
    solids.road_kerbs(b, lvl, [start[:2], *route], 7.0)
    solids.perimeter(b, lvl, [start[:2], *route], 40)


CAREER_KEYS = ("gate", "pickup", "pickup2", "cross", "traffic", "signal", "school", "bridge", "drop")


def build_career_mode(data):
    levels = data["levels"]
    for i, lv in enumerate(levels):
        check_career_level(f"career_mode level {i}", lv, CAREER_KEYS)
    b = Builder("CareerMode")
    ggo_scene_head(b)
    older_scene_parts(b)
    narrator(b)
    environment(b, "day", True)
    bus, lamps, end_cam = player_bus(b, levels[0]["start"], career=True)
    follow_camera(b, target=bus)
    templates(b)
    b.node("TargetBeacon", pos=[0, 8, 0])
    b.comp("TargetBeacon", "MeshRenderer", material="career/beacon")
    b.comp("TargetBeacon", "RotateMe", ySpeed=2)
    for i, lv in enumerate(levels):
        career_mode_level(b, i, lv)
    ggo_ui(b, True, False, "NextLevelCareer")
    career_overlays(b)
    message_panel(b)
    bus_script(b, bus, lamps, end_cam)
    ggo_controller(b, set(range(len(levels))), parking=False)
    sky_and_sun(b, "day")
    dress_environment(b, "day", career_ways(levels), True, ground_under=True, n_trees=36)
    b.s.set_fields("Environment/Ground", "MeshRenderer", material="career/ground")
    dress_player_bus(b, bus, lamps, night=False)
    dress_route_roads(b, levels)
    dress_props(b, career_headings(levels))
    dress_traffic_roads(b)
    dress_particles(b)
    return b, len(levels)


def career_overlays(b):
    coin_popup(b)
    b.ui("Canvas/ZoomIn", shown=False, size=(1920, 1080))
    b.comp("Canvas/ZoomIn", "UiImage", sprite="ui/zoom_frame")
    b.ui("Canvas/ParkingGauge", shown=False)
    b.comp("Canvas/ParkingGauge", "UiImage", sprite="ui/gauge", fillAmount=0)
    b.ui("Canvas/Flash", shown=False, size=(1920, 1080))
    b.comp("Canvas/Flash", "UiImage", sprite="ui/flash", color=[1, 1, 1, 0.4])
    for n, t in (("WaitSign", "Wait for the gate"), ("WaitTraffic", "Wait, traffic crossing")):
        b.ui("Canvas/" + n, text=t, shown=False, size=(800, 80), at=(0, 250))
        b.s.set_fields("Canvas/" + n, "UiText", fontSize=44)
    b.self_hiding("Canvas/WaitTraffic", 4)


# ---------------------------------------------------------------- soldier career ("Game_Play 2")

GM = "GameManager:Game_Manager"
N_BUSES = 5


def gp2_buses(b):
    b.node("Buses")
    for i in range(N_BUSES):
        bus = b.node(f"Buses/Bus{i}", tag="Player", shown=False)
        b.comp(bus, "BoxCollider", size=BUS_SIZE, center=[0, 1.5, 0])
        b.comp(bus, "RigidBody")
        b.comp(bus, "VehicleController", maxSpeed=16 + i * 0.5, acceleration=1.3 + i * 0.05, maxSteerAngle=35,
               wheelBase=6, mass=9000 - i * 250)
        b.comp(bus, "MeshRenderer", material=f"bus/army{i}")
        b.comp(bus, "Animator")
        b.node(bus + "/Cam2", pos=[4, 3, 6], rot=[15, 210, 0])
        b.comp(bus + "/Cam2", "Camera", enabled=False, fieldOfView=50)
        bus_path(b, bus)
        b.comp(bus, "Bus_Colliders", BusPath=bus + "/BusPath", BusPathPosition=bus + "/PathAnchor", Cam2=bus + "/Cam2")
        if i == 2:
            b.comp(bus, "Varnok_Bus", Cam2=bus + "/Cam2")


def checkpoint(b, path, pos, nxt=None, last=False, shown=True):
    b.trigger(path, [7, 4, 7], pos=pos, shown=shown)
    b.comp(path, "MeshRenderer", material="career/checkpoint")
    fields = {"Last": last}
    if nxt:
        fields["Next_check"] = nxt
    b.comp(path, "CheckPoint_Trigger", **fields)


def gp2_level(b, i, lv):
    lvl = b.node(f"Level{i}", shown=False)
    start, route = lv["start"], lv["route"]
    hs = headings(start, route)
    b.node(lvl + "/Start", pos=v3(start), rot=rot(start[2]))
    route_markers(b, lvl, route)
    # The intro: two legs from the camera markers to the follow camera, the bus held still.
    bus3 = [start[0], 1.5, start[1]]
    c1, c2 = lv["camera"]["from"], lv["camera"]["to"]
    b.node(lvl + "/CamPos1", tag="StartCamPos1", pos=c1, rot=look_rot(c1, bus3))
    b.node(lvl + "/CamPos2", tag="StartCamPos2", pos=c2, rot=look_rot(c2, bus3))
    cam = b.node(lvl + "/IntroCam", pos=c1, rot=look_rot(c1, bus3))
    b.comp(cam, "Camera", fieldOfView=55)
    b.comp(cam, "StartLerpCameraMove", repeatable=True, speed=1, duration=3, follow_cam="FollowCamera:Camera",
           FadeImage="Canvas/Fade", Controls="Canvas/DrivingUI/Controls")

    p, drop = lv["pickup"], lv["drop"]
    signal = lv.get("signal")
    leg2 = b.node(lvl + "/DropLeg", shown=False)

    def cp_id(idx):
        g = lvl if idx < p else leg2
        if idx == signal:
            return f"{g}/Signal/CP{idx}"
        return f"{g}/CP{idx}"

    def shown_target(idx):
        """What showing the way to route point idx means: its checkpoint, or the group around it."""
        if idx == p:
            return lvl + "/PickupMarker"
        if idx == drop:
            return leg2 + "/DropMarker"
        if idx == signal:
            return cp_id(idx).rsplit("/", 1)[0]
        return cp_id(idx)

    for idx in range(len(route)):
        if idx in (p, drop):
            continue
        nxt = shown_target(idx + 1)
        first = idx == 0 or idx == p + 1
        if idx == signal:
            grp = cp_id(idx).rsplit("/", 1)[0]
            b.node(grp, pos=v3(route[idx]), shown=first)
            checkpoint(b, cp_id(idx), [0, 0, 0], nxt)
            traffic_light(b, grp + "/TrafficLight", add((0, 0), right(hs[idx]), 6), hs[idx],
                          "Canvas/DrivingUI/Controls")
        else:
            checkpoint(b, cp_id(idx), v3(route[idx]), nxt, shown=first)
    checkpoint(b, lvl + "/PickupMarker", v3(route[p]), last=True, shown=(p == 0))
    checkpoint(b, leg2 + "/DropMarker", v3(route[drop]), last=True, shown=False)

    # Pickup: the soldiers walk the bus's own boarding path.
    P, h, _ = stop_geometry(route, hs, p)
    stop = b.trigger(lvl + "/Pickup", [8, 4, 8], pos=v3(P), rot=rot(h))
    b.comp(stop, "MeshRenderer", material="career/pickup_zone")
    b.node(stop + "/Ramp", pos=[3, 0, 0])
    b.comp(stop + "/Ramp", "Animator", enabled=False, states=[{"name": "Board", "length": 3}], defaultState="Board")
    soldiers = []
    for k, spot in enumerate(lv["soldiers"]):
        s = b.node(f"{stop}/Squad/Soldier{k}", pos=local_of(P, h, spot), rot=[0, 270, 0])
        b.comp(s, "MeshRenderer", material="career/soldier")
        b.comp(s, "CapsuleCollider", radius=0.4, height=1.8, center=[0, 0.9, 0])
        b.comp(s, "Animator")
        fields = {"speed": 3.0, "moveToPath": True}
        if k == len(lv["soldiers"]) - 1:
            fields["onPathEnd"] = [call(stop + ":Pick_Soldiers", "Soldiers_Picked"),
                                   call(stop + ":Pick_Soldiers", "GetcOins")]
        b.comp(s, "PathMover", enabled=False, **fields)
        b.comp(s, "Soldier_Find_Bus_Path")
        soldiers.append(s)
    b.comp(stop, "Pick_Soldiers", Bus_anim=stop + "/Ramp:Animator", Soldiers=soldiers, MainCam="FollowCamera",
           Fade="Canvas/Fade", coinsText="Canvas/CoinsText", get_Coins="Canvas/GetCoins", Drop_Point=leg2,
           CheckPoint=lvl + "/PickupMarker")

    # Drop: the soldiers come out of the door and march to the barracks.
    P, h, _ = stop_geometry(route, hs, drop)
    stop = b.trigger(leg2 + "/Drop", [8, 4, 8], pos=v3(P), rot=rot(h))
    b.comp(stop, "MeshRenderer", material="career/drop_zone")
    b.node(stop + "/Ring", pos=[0, 0.05, 0])
    b.comp(stop + "/Ring", "MeshRenderer", material="career/parking_mark")
    path_container(b, stop + "/MarchPath", [])
    for k, q in enumerate(lv["dropWalk"]):
        b.node(f"{stop}/MarchPath/W{k}", pos=local_of(P, h, q))
    squad = []
    n = len(lv["soldiers"])
    for k in range(n):
        s = b.node(f"{stop}/Squad/Soldier{k}", shown=False)
        b.comp(s, "MeshRenderer", material="career/soldier")
        b.comp(s, "CapsuleCollider", radius=0.4, height=1.8, center=[0, 0.9, 0])
        b.comp(s, "Animator")
        fields = {"path": stop + "/MarchPath:PathContainer", "speed": 3.0 - 0.2 * k}
        if k == n - 1:
            fields["onPathEnd"] = [call(stop + ":Drop_Soldiers", "Soldiers_Droped"),
                                   call(stop + ":Drop_Soldiers", "GetcOins")]
        b.comp(s, "PathMover", enabled=False, **fields)
        squad.append(s)
    b.comp(stop, "Drop_Soldiers", Soldiers=squad, MainCam="FollowCamera", DestroyCam="Templates/DropCam",
           Fade="Canvas/Fade", coinsText="Canvas/CoinsText", get_Coins="Canvas/GetCoins", Drop_Point=stop + "/Ring",
           CompletePenal="Canvas/CompletePanel")

    if "bridge" in lv:
        idx = lv["bridge"]
        a = tuple(route[idx - 1]) if idx > 0 else tuple(start[:2])
        bridge(b, (lvl if idx < p else leg2) + "/Bridge", a, tuple(route[idx]), "FollowCamera:FollowCamera")
    for k, m in enumerate(lv.get("mines", [])):
        mine(b, f"{lvl}/Mine{k}", m, "Canvas/FailPanel", "FollowCamera")
    solids.road_kerbs(b, lvl, [start[:2], *route], 7.0)
    solids.perimeter(b, lvl, [start[:2], *route], 40)


def build_game_play_2(data):
    levels = data["levels"]
    if len(levels) != 5:
        raise LayoutError("game_play_2: the scene has five level slots")
    for i, lv in enumerate(levels):
        check_career_level(f"game_play_2 slot {i}", lv, ("pickup", "drop", "signal", "bridge"))
    b = Builder("Game_Play 2")
    ads_manager(b)
    b.node("VehicleSettings")
    b.comp("VehicleSettings", "VehicleSettings", startEngineOnCreate=False)
    b.node("GameManager")
    narrator(b)
    b.node("CheckPoint_Sound")
    b.comp("CheckPoint_Sound", "AudioSource", clip="sfx/checkpoint")
    gp2_buses(b)  # before any other path container: the soldiers take the first one they find
    follow_camera(b, enabled=False)
    templates(b)
    b.node("Templates/DropCam")
    b.comp("Templates/DropCam", "Camera", fieldOfView=50)
    b.node("ViewCam", pos=[0, 20, -30])
    b.comp("ViewCam", "Camera", enabled=False)
    b.comp("ViewCam", "LerpCameraMove", repeatable=True, speed=1, duration=4)
    b.node("ViewCam/From", pos=[0, 30, -40])
    b.node("ViewCam/To", pos=[0, 12, -12])
    environment(b, "army", True)
    for i, lv in enumerate(levels):
        gp2_level(b, i, lv)

    b.ui("Canvas", size=(1920, 1080))
    b.comp("Canvas", "Canvas", sortOrder=1)
    b.node("Canvas/DrivingUI")
    controls = driving_controls(b, brake_lights=False)
    # top right of the screen (the controls sit 400 below the centre); they go while paused
    b.button(controls + "/Pause", "||", [call(GM, "Pause")], at=(860, 850), size=(130, 130))
    start = b.button("Canvas/DrivingUI/StartEngine", "Start Engine",
                     [call(f"Buses/Bus{i}:VehicleController", "StartEngine") for i in range(N_BUSES)] +
                     [call("Canvas/DrivingUI/StartEngine:FadeEnableFalse", "thisEnablefalse")], shown=False,
                     at=(700, -180), size=(380, 110), font=34)
    b.comp(start, "FadeEnableFalse")
    b.ui("Canvas/Fade", shown=False, size=(1920, 1080))
    b.comp("Canvas/Fade", "UiImage", sprite="ui/black", color=[0, 0, 0, 0.6])
    b.self_hiding("Canvas/Fade", 0.8)
    message_panel(b)
    coin_popup(b)
    p = panel(b, "Canvas/PausePanel", "Paused")
    b.button(p + "/Resume", "Resume", [call(GM, "Resume")], at=(0, 150))
    b.button(p + "/Restart", "Restart", [call(GM, "Restart")], at=(0, 30))
    b.button(p + "/MainMenu", "Main Menu", [call(GM, "MainMenu")], at=(0, -90))
    p = panel(b, "Canvas/CompletePanel", "Mission Complete")
    reward_rows(b, p, ("LevelReward", "BonusReward", "TotalReward"), top=200)
    b.button(p + "/Next", "Next", [call(GM, "Next")], at=(0, -50))
    b.button(p + "/Restart", "Restart", [call(GM, "Restart")], at=(-200, -170), size=(300, 100))
    b.button(p + "/MainMenu", "Main Menu", [call(GM, "MainMenu")], at=(200, -170), size=(300, 100))
    b.button(p + "/View", "View", [call("ViewCam:LerpCameraMove", "SetPositions", obj_arg("ViewCam/From"),
                                        obj_arg("ViewCam/To"))], at=(0, -285), size=(300, 96))
    p = panel(b, "Canvas/FailPanel", "Mission Failed")
    b.button(p + "/Restart", "Retry", [call(GM, "Restart")], at=(0, 150))
    b.button(p + "/MainMenu", "Main Menu", [call(GM, "MainMenu")], at=(0, 30))
    b.button(p + "/SkipByVideo", "Skip level (video)", [call(GM, "AdVidShow")], at=(0, -90), size=(460, 100))
    p = panel(b, "Canvas/VideoNotAvailable", "No video available")
    b.comp(p, "FadeEnableFalse")
    b.button(p + "/Ok", "OK", [call(p + ":FadeEnableFalse", "thisEnablefalse")])

    b.comp("GameManager", "Game_Manager", Environment="Environment", AllControls="Canvas/DrivingUI/Controls",
           StartEngineBtn="Canvas/DrivingUI/StartEngine", PausePenal="Canvas/PausePanel",
           VideoNotAvailablePenal="Canvas/VideoNotAvailable", Levels=[f"Level{i}" for i in range(5)],
           Buses=[f"Buses/Bus{i}" for i in range(N_BUSES)], StartPositions=[f"Level{i}/Start" for i in range(5)],
           LevelRewardText="Canvas/CompletePanel/LevelReward:UiText",
           BonusRewardText="Canvas/CompletePanel/BonusReward:UiText",
           TotalRewardText="Canvas/CompletePanel/TotalReward:UiText")
    sky_and_sun(b, "army")
    dress_environment(b, "army", career_ways(levels), True, ground_under=True, n_trees=30)
    for i in range(N_BUSES):
        dress_army_bus(b, f"Buses/Bus{i}")
    for i in range(len(levels)):
        ramp = f"Level{i}/Pickup/Ramp"  # the soldiers' boarding ramp beside the bus's door
        M.shape(b, ramp + "/Board", "ramp", [1.6, 0.5, 2.4], "props/wood", pos=[0, 0.25, 0], rot=[0, 270, 0])
    dress_route_roads(b, levels)
    dress_props(b, career_headings(levels))
    dress_particles(b)
    return b, len(levels)


# ---------------------------------------------------------------- looks: models, lights, sky

# Per place: the sky and the light, the ground, trees and lamps.
THEMES = {
    "night": dict(sky="sky/night", horizon=[0.07, 0.09, 0.18], ambient=[0.10, 0.11, 0.18], fog=[0.04, 0.05, 0.10],
                  fog_range=[60, 380], sun=[0.55, 0.62, 0.85], sun_i=0.35, sun_rot=[35, 150, 0],
                  trees="leafy", terrain=["grass", "dirt"], night=True),
    "day": dict(sky="sky/day", horizon=[0.80, 0.87, 0.95], ambient=[0.40, 0.41, 0.46], fog=[0.78, 0.85, 0.93],
                fog_range=[120, 480], sun=[1.0, 0.96, 0.88], sun_i=1.0, sun_rot=[50, -35, 0],
                trees="leafy", terrain=["grass", "dirt"], night=False),
    "beach": dict(sky="sky/beach", horizon=[0.85, 0.93, 0.98], ambient=[0.40, 0.41, 0.44], fog=[0.85, 0.92, 0.97],
                  fog_range=[200, 900], sun=[1.0, 0.95, 0.85], sun_i=0.95, sun_rot=[55, -20, 0],
                  trees="palm", terrain=["sand", "sand"], night=False),
    "street": dict(sky="sky/street", horizon=[0.78, 0.82, 0.88], ambient=[0.42, 0.42, 0.46], fog=[0.75, 0.79, 0.85],
                   fog_range=[120, 600], sun=[1.0, 0.95, 0.86], sun_i=1.0, sun_rot=[48, 30, 0],
                   trees="leafy", terrain=["grass", "dirt"], night=False),
    "army": dict(sky="sky/army", horizon=[0.82, 0.80, 0.72], ambient=[0.42, 0.41, 0.38], fog=[0.80, 0.77, 0.68],
                 fog_range=[120, 600], sun=[1.0, 0.93, 0.80], sun_i=1.1, sun_rot=[45, -60, 0],
                 trees="dry", terrain=["dirt", "sand"], night=False),
}
ROAD_W = 9.0


def sky_and_sun(b, theme):
    """The scene's atmosphere and its sun or moon, outside the hidden environment so that they
    hold from the first frame."""
    t = THEMES[theme]
    b.node("Sky")
    b.comp("Sky", "Atmosphere", sky=t["sky"], skyColor=M.LOOKS[t["sky"]]["color"], horizon=t["horizon"],
           ambient=t["ambient"], fog=True, fogColor=t["fog"], fogStart=t["fog_range"][0], fogEnd=t["fog_range"][1])
    b.node("Sky/Sun", rot=t["sun_rot"])
    b.comp("Sky/Sun", "Light", kind=0, color=t["sun"], intensity=t["sun_i"])


def way_segments(points_lists):
    segs = []
    for pts in points_lists:
        for a, c in zip(pts, pts[1:]):
            segs.append((tuple(a[:2]), tuple(c[:2])))
    return segs


def clear_of(p, segs, d):
    return all(seg_dist(p, a, c) >= d for a, c in segs)


def extent(segs, margin):
    xs = [p[0] for s_ in segs for p in s_]
    zs = [p[1] for s_ in segs for p in s_]
    return min(xs) - margin, max(xs) + margin, min(zs) - margin, max(zs) + margin


def scatter(segs, step, keep, limit, bounds, seed=1):
    """Spots on a jittered grid within `bounds` that keep `keep` metres clear of every way."""
    x0, x1, z0, z1 = bounds
    out = []
    k = seed
    z = z0
    while z <= z1:
        x = x0
        while x <= x1:
            k = (k * 1103515245 + 12345) % 2147483648
            jx, jz = (k % 1000) / 1000 - 0.5, ((k // 1000) % 1000) / 1000 - 0.5
            p = (round(x + jx * step * 0.6, 1), round(z + jz * step * 0.6, 1))
            if clear_of(p, segs, keep):
                out.append(p)
            x += step
        z += step
    if len(out) > limit:  # thin evenly
        out = [out[int(i * len(out) / limit)] for i in range(limit)]
    return out


def dress_environment(b, theme, segs, themed, ground_under=False, n_trees=36):
    """Ground under the levels, the terrain around them, trees, lamps and the props' shapes."""
    t = THEMES[theme]
    env = "Environment"
    x0, x1, z0, z1 = extent(segs, 60)
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    # Where the ground lies under the terrain (roads on the terrain), it is the far land beyond it.
    if ground_under:
        b.s.set_pose(env + "/Ground", pos=[cx, -0.4, cz], scale=[2400, 1, 2400])
    else:
        b.s.set_pose(env + "/Ground", pos=[round(cx, 1), 0, round(cz, 1)], scale=[round(x1 - x0), 1, round(z1 - z0)])
    M.dress(b, env + "/Ground", "plane", [1, 1, 1], shadows=False)
    # The terrain is a 600 m square from its object's corner: centre it on the levels.
    b.s.set_pose(env + "/Terrain", pos=[round(cx - 300), -0.05, round(cz - 300)])
    b.s.set_fields(env + "/Terrain", "Terrain", layers=t["terrain"])
    if themed:
        b.s.set_fields(env, "TextureChanger", **M.THEME_TEXTURES)

    spots = scatter(segs, 26, 16, n_trees, (x0 - 30, x1 + 30, z0 - 30, z1 + 30), seed=len(segs))
    if spots:
        # The trees' group stands at the first tree, its own shape that tree's crown.
        f = spots[0]
        crown_y = 4.6 if t["trees"] == "leafy" else 3.2
        b.s.set_pose(env + "/Trees", pos=[f[0], crown_y, f[1]])
        if t["trees"] == "leafy":
            M.dress(b, env + "/Trees", "cone", [3.4, 5.0, 3.4])
        else:
            M.dress(b, env + "/Trees", "sphere", [2.4, 2.0, 2.4])
        M.shape(b, env + "/Trees/Trunk0", "cylinder", [0.4, 2.6, 0.4], "env/trunk", pos=[0, 1.3 - crown_y, 0])
        for k, p in enumerate(spots[1:]):
            sc = 0.8 + 0.1 * (k % 5)
            tr = M.tree(b, f"{env}/Trees/T{k}", (p[0] - f[0], p[1] - f[1]), kind=t["trees"], scale=sc,
                        base_y=-crown_y)
            if not ground_under and t["trees"] != "palm":
                # On a paved lot a tree stands in a bed, green or snowy with the leaves (the same material).
                M.shape(b, tr + "/Bed", "cylinder", [4.5, 0.16, 4.5], "env/trees", pos=[0, -1.3 * sc + 0.08, 0],
                        shadows=False)
    else:
        M.dress(b, env + "/Trees", "box", [0, 0, 0])

    # Lamps at night: moved off the ways, lit warm orange.
    for i in range(7):
        lamp = f"{env}/Lamp{i}"
        if not b.s.has(lamp):
            break
        o = b.s._by_id[lamp]["position"]
        p = (o[0], o[2])
        for r in range(0, 60, 4):
            cand = [(p[0] + r * dx, p[1] + r * dz) for dx, dz in ((0, 0), (0, 1), (0, -1), (1, 0), (-1, 0))]
            ok = [q for q in cand if clear_of(q, segs, 8)]
            if ok:
                p = ok[0]
                break
        b.s.set_pose(lamp, pos=[p[0], 7.4, p[1]])
        b.s.set_fields(lamp, "Light", kind=1, color=[1.0, 0.62, 0.28], intensity=1.8, range=16)
        M.shape(b, lamp + "/Pole", "cylinder", [0.18, 7.8, 0.18], "props/metal", pos=[0, -3.5, 0])
        M.shape(b, lamp + "/Head", "box", [0.6, 0.2, 0.9], "props/lamp_glow", pos=[0, 0.45, 0], shadows=False)

    # The props' shapes.
    M.dress(b, env + "/Windmill", "cylinder", [2.4, 28, 2.4])
    M.dress(b, env + "/Windmill/Blades", "box", [0.8, 14, 0.3])
    M.shape(b, env + "/Windmill/Blades/Cross", "box", [14, 0.8, 0.3], "props/windmill")
    M.dress(b, env + "/Flag", "cylinder", [0.12, 16, 0.12])
    M.shape(b, env + "/Flag/Cloth", "box", [2.4, 1.5, 0.05], "props/flag", pos=[1.25, 7.2, 0])
    M.dress(b, env + "/Balloon", "sphere", [7, 8, 7])
    M.shape(b, env + "/Balloon/Basket", "box", [1.5, 1.2, 1.5], "props/wood", pos=[0, -5.5, 0])
    if b.s.has(env + "/Sea"):
        b.s.set_pose(env + "/Sea", pos=[0, 0.01, 375])  # the water's edge just beyond the last bays
        M.dress(b, env + "/Sea", "plane", [1, 1, 1], shadows=False)
        M.dress(b, env + "/Boat", "box", [3.5, 1.6, 9])
        M.shape(b, env + "/Boat/Mast", "cylinder", [0.15, 8, 0.15], "props/metal", pos=[0, 4.5, 0.5])
        M.shape(b, env + "/Boat/Sail", "box", [0.05, 6, 3.5], "beach/sail", pos=[0, 4.8, -1.3])
        # The promenade along the water, and the beach's wooden fence.
        M.flat(b, env + "/Promenade", [900, 10], "road/promenade", [0, 0, 218], y=0.03)
        for k in range(12):
            x = -330 + 60 * k
            M.shape(b, f"{env}/Promenade/Post{k}", "box", [0.2, 1.0, 0.2], "props/wood", pos=[x, 0.5, 4.6])
        M.shape(b, env + "/Promenade/Rail", "box", [900, 0.15, 0.15], "props/wood", pos=[0, 0.95, 4.6])
    for i in range(6):
        blk = f"{env}/Block{i}"
        if not b.s.has(blk):
            break
        h = (14, 22, 10, 30, 18, 12)[i]
        o = b.s._by_id[blk]["position"]
        b.s.set_pose(blk, pos=[o[0], h / 2, o[2]])
        M.dress(b, blk, "box", [40, h, 24])
        M.shape(b, blk + "/Windows", "box", [34, h * 0.7, 24.1], "building/window", pos=[0, h * 0.05, 0],
                shadows=False)
        M.shape(b, blk + "/Roof", "box", [40.5, 0.5, 24.5], "building/roof", pos=[0, h / 2 + 0.25, 0])


def dress_particles(b):
    """The looks of the effects: falling snow, the win burst, coins, the blast."""
    looks = {"Environment/Snow": dict(color=[1, 1, 1, 0.9], size=0.12, rate=400, speed=-2.5, lifetime=12,
                                      areaRadius=40, aroundCamera=True),
             "Canvas/SuccessFx": dict(color=[1.0, 0.85, 0.2, 1], size=0.35, rate=80, speed=4, lifetime=1.5),
             "Canvas/GetCoins": dict(color=[1.0, 0.80, 0.1, 1], size=0.3, rate=40, speed=3, lifetime=1.0),
             "Templates/Blast": dict(color=[1.0, 0.45, 0.1, 1], size=0.8, rate=200, speed=6, lifetime=1.2)}
    for obj, f in looks.items():
        if b.s.has(obj):
            b.s.set_fields(obj, "Particles", **f)


def dress_street(b, segs, count=26, keep=20, night=False):
    """Blocks of varied heights and colours along the streets, clear of every lane (at night
    their windows are lit)."""
    x0, x1, z0, z1 = extent(segs, 30)
    for k, p in enumerate(scatter(segs, 30, keep, count, (x0, x1, z0, z1), seed=7)):
        h = (9, 15, 24, 12, 30, 18, 6)[k % 7]
        M.building(b, f"Environment/Town/B{k}", p, (16 + 4 * (k % 3), h, 14), M.BUILDING_LOOKS[k % 6], night=night)


def dress_player_bus(b, bus, lamps, night):
    """The paint models, the fittings and wheels they share, the lamps' lenses and the headlights."""
    models = b.s.fields_of(bus, "Bus_Activation")["AllBuses"]
    # Each model wears the paint of its bus; the school bus keeps the material the game re-textures.
    for i, m in enumerate(models):
        M.bus_shell(b, m, M.BUS_PAINTS[i], decks=2 if i == M.DOUBLE_DECKER else 1)
    front, rear = M.bus_fittings(b, bus)
    b.s.set_fields(bus, "VehicleController", frontWheels=front, rearWheels=rear, wheelRadius=0.5)
    looks = {"Left": "bus/indicator", "Right": "bus/indicator", "Brake": "bus/brake", "Reverse": "bus/reverse"}
    colours = {"Left": [1.0, 0.55, 0.0], "Right": [1.0, 0.55, 0.0], "Brake": [1.0, 0.1, 0.05], "Reverse": [1, 1, 1]}
    for group, objs in lamps.items():
        for lamp in objs:
            b.s.set_fields(lamp, "Light", kind=1, color=colours[group], range=5)
            z = b.s._by_id[lamp]["position"][2]
            out = 0.14 if z > 0 else -0.14
            if group in ("Left", "Right"):
                M.lamp_glow(b, lamp, looks[group], [0.3, 0.2, 0.3])
                b.s.set_pose(lamp + "/Glow", pos=[0, 0.3, out])
                # Indicators blink about one and a half times a second, lens and light together.
                b.s.set_fields(lamp + "/Glow", "MeshRenderer", blinkHz=1.5)
                b.s.set_fields(lamp, "Light", blinkHz=1.5)
            else:
                M.lamp_glow(b, lamp, looks[group], [0.3, 0.22, 0.06])
                b.s.set_pose(lamp + "/Glow", pos=[0.2 if lamp.endswith("L") else -0.2,
                                                  0.0 if group == "Brake" else -0.35, out])
    # The bus lights its own lamps when braking, reversing or with all indicators on, whatever drives it.
    b.s.set_fields(bus, "VehicleController", brakeLamps=lamps["Brake"], reverseLamps=lamps["Reverse"],
                   indicatorLamps=lamps["Left"] + lamps["Right"])
    if night:
        M.headlights(b, bus)


def dress_army_bus(b, bus):
    M.bus_shell(b, bus, b.s.fields_of(bus, "MeshRenderer")["material"])
    front, rear = M.bus_fittings(b, bus)
    b.s.set_fields(bus, "VehicleController", frontWheels=front, rearWheels=rear, wheelRadius=0.5)


def dress_spot(b, lvl, spot, w, ln, neighbours=True):
    """The bay: its outline in the spot's own material (the game paints it white, red, green), and
    painted neighbour bays beside it."""
    M.dress(b, spot, "box", [1.2, 0.06, 1.2], shadows=False)
    mat = b.s.fields_of(spot, "MeshRenderer")["material"]
    b.s.materials[mat] = {"color": [1, 1, 1], "emission": [0.9, 0.9, 0.9]}  # white until the game paints it
    for name, size, pos in (("LineL", [0.3, 0.06, ln], [-w / 2, 0, 0]), ("LineR", [0.3, 0.06, ln], [w / 2, 0, 0]),
                            ("LineBack", [w + 0.3, 0.06, 0.3], [0, 0, ln / 2]),
                            ("LineFront", [w + 0.3, 0.06, 0.3], [0, 0, -ln / 2])):
        M.shape(b, f"{spot}/{name}", "box", size, mat, pos=pos, shadows=False)
    logo = spot + "/Logo"
    M.dress(b, logo, "box", [2.4, 2.4, 0.2])
    for k, (size, pos) in enumerate((([0.3, 1.5, 0.1], [-0.35, 0, 0.12]), ([0.8, 0.28, 0.1], [0.0, 0.6, 0.12]),
                                     ([0.8, 0.28, 0.1], [0.0, 0.0, 0.12]), ([0.28, 0.6, 0.1], [0.35, 0.3, 0.12]))):
        M.shape(b, f"{logo}/P{k}", "box", size, "parking/logo_p", pos=pos, shadows=False)
    if neighbours:
        # Painted bays either side (the lot's other places), under the level so that they come with it.
        g = lvl + "/Bays"
        b.node(g, pos=b.s._by_id[spot]["position"], rot=b.s._by_id[spot]["rotation"])
        for k, x in enumerate((-1.5 * w, -2.5 * w, 1.5 * w, 2.5 * w)):
            M.shape(b, f"{g}/Line{k}", "box", [0.2, 0.05, ln], "road/line", pos=[x, 0, 0], shadows=False)
        M.shape(b, g + "/Back", "box", [6 * w, 0.05, 0.2], "road/line", pos=[0, 0, ln / 2 + 0.15], shadows=False)


def dress_hurdle(b, obj, kind, size, k, theme=None):
    sx, sz = size
    if kind == "car":
        M.dress(b, obj, "box", [max(sx - 0.6, 0.5), 0.4, max(sz - 0.6, 0.5)])
        grp = b.node(obj + "/Car", rot=[0, 90 if sx > sz else 0, 0])
        M.car_model(b, grp, f"traffic/car{k % 7}", own=False)
        M.car_wheels_on(b, grp)
    elif kind == "barrier":
        if theme == "beach":
            M.barrier_model(b, obj, max(sx, sz), red="props/wood", white="beach/plank")
        else:
            M.barrier_model(b, obj, max(sx, sz))
        if sz > sx:
            for part in ("Leg0", "Leg1", "Board", "Stripe"):
                o = b.s._by_id[f"{obj}/{part}"]
                px, py, pz = o["position"]
                o["position"] = [pz, py, px]
                o["rotation"] = [0.0, 90.0, 0.0]
    else:
        M.cone(b, obj)


def dress_road(b, path, pts, width=ROAD_W, pavements=False, lines=True):
    """A road along a polyline: asphalt legs with a dashed centre line, and pavements if asked."""
    b.node(path)
    for k, (a, c) in enumerate(zip(pts, pts[1:])):
        ln = math.hypot(c[0] - a[0], c[1] - a[1])
        if ln < 0.5:
            continue
        h = heading_of(a, c)
        mid = ((a[0] + c[0]) / 2, (a[1] + c[1]) / 2)
        mat = "road/asphalt"
        if lines:
            # The markings are the road's texture: four dashes a repeat, a repeat per 24 m.
            n = max(1, round((ln + width) / 24))
            mat = f"road/lane{n}"
            b.s.materials[mat] = {"color": [0.85, 0.85, 0.88], "texture": "road_markings", "tiling": [1, n]}
        # The road's top is 2 cm up; marks on it (pads, stop lines) stand 4 cm.
        M.flat(b, f"{path}/L{k}", [width, ln + width], mat, [mid[0], 0, mid[1]], rot=[0, round(h, 2), 0], y=0.0)
        if pavements:
            for side, sgn in (("PL", -1), ("PR", 1)):
                M.shape(b, f"{path}/L{k}/{side}", "box", [2.5, 0.18, ln + width], "road/pavement",
                        pos=[sgn * (width / 2 + 1.25), 0.09, 0])


def parking_ways(levels):
    ways = []
    for lv in levels.values():
        S, hs, w, ln, entry = spot_geometry(lv)
        ways.append([lv["start"][:2]] + [tuple(p) for p in lv["route"]] + [entry, add(S, fwd(hs), ln / 2)])
    return way_segments(ways)


def dress_parking_level(b, i, lv, theme):
    """A parking level's looks: the bay, its hurdles, a lane to it and, at night, lamps over the bay."""
    lvl = f"Level{i}"
    S, hs, w, ln, entry = spot_geometry(lv)
    dress_spot(b, lvl, lvl + "/Spot", w, ln, neighbours=theme != "street")
    for k, h in enumerate(lv.get("hurdles", [])):
        dress_hurdle(b, f"{lvl}/Hurdles/H{k}", h.get("kind", "cone"), h["size"], k + i, theme)
    if theme == "street":
        pts = [add(tuple(lv["start"][:2]), fwd(lv["start"][2]), -20)] + [tuple(p) for p in lv["route"]] + [entry]
        dress_road(b, lvl + "/Road", pts, width=11, pavements=True)
    if theme == "beach":
        # The beach lot: a paved pad under the row of bays.
        M.flat(b, lvl + "/Bays/Pad", [6 * w + 4, ln + 8], "beach/lot", [0, 0, 1.5], y=-0.01)
    if theme == "day":
        # The lot's kerb behind the row of bays, in red and white.
        M.kerb(b, lvl + "/Kerb", add(S, fwd(hs), ln / 2 + 1.2), 6 * w, (hs + 90) % 360, block=3.0)
    if theme == "night":
        for k, sgn in enumerate((-1, 1)):
            p = add(add(S, right(hs), sgn * (w / 2 + 2.5)), fwd(hs), ln / 2 + 1.5)
            M.street_lamp(b, f"{lvl}/Lamps/L{k}", p, True, facing=(hs + 180 - 60 * sgn) % 360)


def career_headings(levels):
    """Route point -> heading of the leg that ends there, for arches that face the way."""
    out = {}
    for lv in levels:
        hs = headings(lv["start"], lv["route"])
        for p, h in zip(lv["route"], hs):
            out[(round(p[0], 1), round(p[1], 1))] = h
    return out


def world_xz(b, obj):
    """An object's position in the ground plane, through its parents (positions only; groups are not turned)."""
    x = z = 0.0
    while obj:
        o = b.s._by_id[obj]
        p = o.get("position", [0, 0, 0])
        x, z = x + p[0], z + p[2]
        obj = o.get("parent")
    return (round(x, 1), round(z, 1))


def dress_props(b, heading_at):
    """Gives every gameplay object that still draws a plain box the model its material stands for."""
    for o in list(b.s.objects):
        mr = next((c for c in o["components"] if c["type"] == "MeshRenderer"), None)
        if not mr or "mesh" in mr.get("fields", {}):
            continue
        obj, mat = o["id"], mr["fields"].get("material", "")
        if mat in ("career/target", "career/checkpoint"):
            M.checkpoint_arch(b, obj, mat, heading_at.get(world_xz(b, obj), 0.0))
        elif mat in ("career/bus_stop", "career/school_stop"):
            M.dress(b, obj, "box", [7.0, 0.08, 0.5], shadows=False)
            M.shelter(b, obj + "/Shelter", [7.5, 0, -3])
            if mat == "career/school_stop":
                M.building(b, obj + "/School", (22, -6), (14, 9, 26), "career/school")
        elif mat in ("career/pickup_zone", "career/drop_zone"):
            M.dress(b, obj, "box", [7.5, 0.08, 7.5], shadows=False)
            if mat == "career/drop_zone":
                M.shape(b, obj + "/Tent", "box", [8, 3.5, 6], "army/tent", pos=[14, 1.75, 0])
                M.shape(b, obj + "/TentRoof", "ramp", [8, 1.5, 6], "army/tent", pos=[14, 4.25, 0])
        elif mat == "career/parking_mark":
            M.dress(b, obj, "box", [3.0, 0.08, 0.3], shadows=False)
            for side in (-1, 1):
                M.shape(b, f"{obj}/Side{'L' if side < 0 else 'R'}", "box", [0.25, 0.05, BUS_SIZE[2] + 1.2], mat,
                        pos=[side * 1.8, 0, -(STOP_HALF + BUS_SIZE[2] / 2)], shadows=False)
        elif mat.startswith("career/child"):
            M.person(b, obj, mat, height=1.2)
        elif mat == "career/soldier":
            M.person(b, obj, mat, height=1.75)
            M.shape(b, obj + "/Helmet", "sphere", [0.3, 0.16, 0.3], mat, pos=[0, 1.72, 0])
        elif mat == "career/gate":
            M.dress(b, obj, "box", [0.1, 0.1, 0.1])
            for side in (-1, 1):
                M.shape(b, f"{obj}/Post{'L' if side < 0 else 'R'}", "box", [0.9, 4.2, 0.9], "career/gate_post",
                        pos=[side * 5.2, 2.1, 0])
            M.shape(b, obj + "/Sign", "box", [11.3, 0.9, 0.3], "career/gate", pos=[0, 4.4, 0])
        elif mat == "traffic/barrier":
            M.dress(b, obj, "box", [0.5, 1.2, 0.5])
            M.shape(b, obj + "/Boom", "box", [0.18, 5.5, 0.18], "traffic/barrier", pos=[-3.6, 2.1, 0], rot=[0, 0, 62])
            M.shape(b, obj + "/Tip", "box", [0.25, 0.4, 0.25], "traffic/barrier_red", pos=[-6.0, 3.4, 0],
                    shadows=False)
        elif mat == "traffic/signal_pole":
            M.dress(b, obj, "cylinder", [0.2, 10.0, 0.2])
            M.shape(b, obj + "/Head", "box", [0.6, 2.7, 0.5], "traffic/lamp_dark", pos=[0, 4.1, 0])
            for n, lm in (("Red1", "traffic/lamp_red"), ("Red2", "traffic/lamp_red"), ("Yellow", "traffic/lamp_yellow"),
                          ("Green", "traffic/lamp_green")):
                lamp = f"{obj}/{n}"
                b.s.set_fields(lamp, "Light", kind=1, range=6)
                M.shape(b, lamp + "/Glow", "sphere", [0.42, 0.42, 0.2], lm, pos=[0, 0, -0.3], shadows=False)
        elif mat.startswith("traffic/car"):
            M.car_model(b, obj, mat)
        elif mat == "traffic/wheel":
            # A flattened sphere: round about the axle, so it may spin with the wheel object itself.
            M.dress(b, obj, "sphere", [0.26, 0.7, 0.7])
        elif mat == "props/mine_marker":
            M.dress(b, obj, "sphere", [2.6, 0.5, 2.6], shadows=False)
        elif mat == "props/mine":
            M.dress(b, obj, "cylinder", [0.8, 0.4, 0.8], shadows=False)
        elif mat == "props/danger_sign":
            M.dress(b, obj, "cylinder", [0.1, 3.2, 0.1])
            M.shape(b, obj + "/Board", "box", [0.9, 0.9, 0.06], mat, pos=[0, 1.3, 0], rot=[0, 0, 45])
        elif mat == "props/bridge":
            M.dress(b, obj, "box", [26, 0.8, 8])
            for side in (-1, 1):
                M.shape(b, f"{obj}/Pillar{'L' if side < 0 else 'R'}", "box", [1.2, 5.5, 6], "props/concrete",
                        pos=[side * 6.5, -2.75, 0])
                M.shape(b, f"{obj}/Rail{'L' if side < 0 else 'R'}", "box", [26, 0.8, 0.2], "props/concrete",
                        pos=[0, 0.8, side * 3.9])
        elif mat == "props/cone":
            M.cone(b, obj)
        elif mat == "career/beacon":
            M.dress(b, obj, "sphere", [1.2, 1.6, 1.2], shadows=False)
        elif mat == "ui/arrow3d":
            M.dress(b, obj, "box", [0.7, 0.3, 2.2], shadows=False)
            M.shape(b, obj + "/Head", "cone", [1.9, 1.5, 0.35], mat, pos=[0, 0, 1.8], rot=[90, 0, 0], shadows=False)


def dress_traffic_roads(b):
    """The roads the traffic cars drive on, under the same group as their paths (a path's own
    children are its waypoints, so the road cannot hang there)."""
    for o in list(b.s.objects):
        is_path = any(c["type"] == "PathContainer" for c in o["components"])
        if not (is_path and "Car" in o["name"]):
            continue
        pts = [(w["position"][0], w["position"][2]) for w in b.s.objects if w.get("parent") == o["id"]]
        if len(pts) < 2:
            continue
        road = f"{o['parent']}/{o['name']}Road" if o.get("parent") else o["id"] + "Road"
        b.node(road)
        for k, (a, c) in enumerate(zip(pts, pts[1:])):
            ln = math.hypot(c[0] - a[0], c[1] - a[1])
            mid = ((a[0] + c[0]) / 2, (a[1] + c[1]) / 2)
            M.flat(b, f"{road}/L{k}", [5.0, ln + 5.0], "road/asphalt", [mid[0], 0, mid[1]],
                   rot=[0, round(heading_of(a, c), 2), 0], y=-0.01)


def career_ways(levels):
    return way_segments([[lv["start"][:2]] + [tuple(p) for p in lv["route"]] for lv in levels])


def dress_route_roads(b, levels):
    for i, lv in enumerate(levels):
        back = add(tuple(lv["start"][:2]), fwd(lv["start"][2]), -20)  # the road runs on behind the start
        dress_road(b, f"Level{i}/Road", [back] + [tuple(p) for p in lv["route"]])


# ---------------------------------------------------------------- main

def load(stem):
    with open(os.path.join(LEVELS, stem + ".json")) as f:
        return json.load(f)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--check", action="store_true", help="check the layouts, write nothing")
    ap.add_argument("--out", default=SCENES, help="folder for the scene files")
    args = ap.parse_args(argv)
    jobs = [(stem, lambda d, s=stem: build_parking(s, d)) for stem in PARKING_MODES]
    jobs.append(("career_mode", build_career_mode))
    jobs.append(("game_play_2", build_game_play_2))
    try:
        for stem, build in jobs:
            scene, n = build(load(stem))
            if not args.check:
                scene.write(os.path.join(args.out, stem + ".json"))
            print(f"{stem}: {n} levels")
    except LayoutError as e:
        print(f"layout error: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
