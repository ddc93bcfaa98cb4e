"""Builds scene files (JSON) for the game's content.

Scene files are data; these helpers only save typing when the content is
(re)generated from the level layouts in content/levels/. Usage:

    s = Scene("Night Parking Lot")
    hud = s.obj("hud", parent="canvas")
    s.comp("controller", "Global_Game_Objects", Levels=[...], HUD=ref("hud"))
    s.write("content/scenes/night_parking.json")
"""
import json
import os


def ref(obj_id, comp_type=None):
    """A reference to an object, or to a component of a type on it."""
    return obj_id if comp_type is None else f"{obj_id}:{comp_type}"


def call(target, op, *args):
    """A button binding / event: call `op` on component `target` ("id:Type")."""
    b = {"target": target, "call": op}
    if args:
        b["args"] = list(args)
    return b


def obj_arg(obj_id):
    """An operation argument that names an object."""
    return "@" + obj_id


class Scene:
    def __init__(self, name):
        self.name = name
        self.objects = []
        self._by_id = {}
        self.materials = {}  # name -> look ({"color", "emission", "texture", "tiling"}), written with the scene

    def obj(self, obj_id, name=None, parent=None, tag=None, pos=None, rot=None, scale=None,
            shown=True, keep=False):
        if obj_id in self._by_id:
            raise ValueError(f"{self.name}: duplicate object id {obj_id}")
        if parent is not None and parent not in self._by_id:
            raise ValueError(f"{self.name}: parent {parent} of {obj_id} must come first")
        o = {"id": obj_id, "name": name or obj_id}
        if parent is not None:
            o["parent"] = parent
        if tag is not None:
            o["tag"] = tag
        if pos is not None:
            o["position"] = [float(v) for v in pos]
        if rot is not None:
            o["rotation"] = [float(v) for v in rot]
        if scale is not None:
            o["scale"] = [float(v) for v in scale]
        if not shown:
            o["shown"] = False
        if keep:
            o["keep"] = True
        o["components"] = []
        self.objects.append(o)
        self._by_id[obj_id] = o
        return obj_id

    def comp(self, obj_id, comp_type, enabled=True, **fields):
        c = {"type": comp_type}
        if not enabled:
            c["enabled"] = False
        if fields:
            c["fields"] = fields
        self._by_id[obj_id]["components"].append(c)
        return ref(obj_id, comp_type)

    def set_fields(self, obj_id, comp_type, **fields):
        """Adds fields to the object's component of that type (which must be there)."""
        for c in self._by_id[obj_id]["components"]:
            if c["type"] == comp_type:
                c.setdefault("fields", {}).update(fields)
                return
        raise ValueError(f"{self.name}: {obj_id} has no {comp_type}")

    def set_pose(self, obj_id, pos=None, scale=None):
        o = self._by_id[obj_id]
        if pos is not None:
            o["position"] = [float(v) for v in pos]
        if scale is not None:
            o["scale"] = [float(v) for v in scale]

    def fields_of(self, obj_id, comp_type):
        for c in self._by_id[obj_id]["components"]:
            if c["type"] == comp_type:
                return c.get("fields", {})
        raise ValueError(f"{self.name}: {obj_id} has no {comp_type}")

    def has(self, obj_id):
        return obj_id in self._by_id

    def write(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            # One object a line: small and quick to parse, and still a readable diff.
            dumps = lambda v: json.dumps(v, separators=(",", ":"))  # noqa: E731
            f.write("{\"scene\":" + dumps(self.name) + ",\n")
            if self.materials:
                f.write("\"materials\":{\n" + ",\n".join(dumps(k) + ":" + dumps(v) for k, v in self.materials.items())
                        + "},\n")
            f.write("\"objects\":[\n" + ",\n".join(dumps(o) for o in self.objects) + "\n]}\n")
