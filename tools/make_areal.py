#!/usr/bin/env python3
"""Writes the playing field template content/resources/ArealAndLevelmanager/Areal.json.

The field is a grid of 4 x 3 square cells (CELL units wide), cell n at column
n % 4 and row n // 4, x growing with the column and z with the row. Each cell
has two wall slots: slot 0 on its east side, slot 1 on its north side, so the
slots of neighbouring cells separate them; the slots of the east column and
the north row lie on the field's edge. Its object point is the cell's centre.

The border has 15 segments: 0-3 along the south edge (west to east), 4-6 along
the east edge (south to north), 7-10 along the north edge (east to west),
11-13 along the west edge (north to south), and 14 closing the back of the
start alcove, a small yard south of cell 1 where the hero begins.

A wall piece is CELL units long along its local x axis, centred on its point.
A border point's local +z axis faces into the field; a cell slot's faces into
the neighbour east (slot 0) or north (slot 1).
"""
import json

from content_json import dumps
import pathlib

CELL = 16
COLUMNS, ROWS = 4, 3
ALCOVE_DEPTH = 12


def point(name, x, z, yaw):
    return {"name": name, "position": [x, 0, z], "rotation": [0, yaw, 0]}


def cells():
    out = []
    for n in range(COLUMNS * ROWS):
        col, row = n % COLUMNS, n // COLUMNS
        cx, cz = col * CELL + CELL / 2, row * CELL + CELL / 2
        base = f"Cells/Cell{n}"
        out.append({
            "name": f"Cell{n}",
            "position": [cx, 0, cz],
            "components": [{
                "type": "WallSpawner",
                "cellNumber": n,
                "Wallposition": [f"{base}/Wall0", f"{base}/Wall1"],
                "SpawnerPosition": f"{base}/Object",
            }],
            "children": [
                point("Wall0", CELL / 2, 0, 90),
                point("Wall1", 0, CELL / 2, 0),
                point("Object", 0, 0, 0),
            ],
        })
    return out


def border():
    w, d = COLUMNS * CELL, ROWS * CELL
    segments = []
    segments += [(c * CELL + CELL / 2, 0, 0) for c in range(COLUMNS)]
    segments += [(w, r * CELL + CELL / 2, 270) for r in range(ROWS)]
    segments += [(c * CELL + CELL / 2, d, 180) for c in reversed(range(COLUMNS))]
    segments += [(0, r * CELL + CELL / 2, 90) for r in reversed(range(ROWS))]
    segments.append((CELL + CELL / 2, -ALCOVE_DEPTH, 0))
    assert len(segments) == 15
    return [point(f"Segment{i}", x, z, yaw) for i, (x, z, yaw) in enumerate(segments)]


def alcove():
    """The fixed side walls of the start yard south of cell 1."""
    walls = []
    for name, x in (("West", CELL), ("East", 2 * CELL)):
        size = [0.6, 3, ALCOVE_DEPTH]
        centre = [0, 1.5, 0]
        walls.append({
            "name": name,
            "position": [x, 0, -ALCOVE_DEPTH / 2],
            "components": [
                {"type": "BoxShape", "size": size, "center": centre, "colour": "#5b5f66"},
                {"type": "BoxVolume", "size": size, "center": centre},
            ],
        })
    return walls


# Each world's ground: noise height and frequency, and the colours from the
# lowest to the highest ground.
TERRAIN = {
    1: {"power": 0.6, "scale": 0.06, "colours": ["#4f7a3a", "#7c9a4d", "#a9a36b"]},  # meadow
    2: {"power": 1.1, "scale": 0.08, "colours": ["#5d5a4c", "#8a8064", "#c9c2a8"]},  # stony upland
    3: {"power": 0.9, "scale": 0.11, "colours": ["#3b2b2b", "#6e4a3a", "#a3826a"]},  # scorched town land
}


def ground(world=1):
    """Rolling terrain under the field and the start yard, flattened toward
    its edges; placed by the level scene, which gives each world its look."""
    look = TERRAIN[world]
    margin = CELL / 2
    size = [COLUMNS * CELL + 2 * margin, ROWS * CELL + ALCOVE_DEPTH + 2 * margin]
    colours = look["colours"]
    return {
        "name": "Ground",
        "position": [-margin, -0.05, -ALCOVE_DEPTH - margin],
        "components": [
            {"type": "GridMesh", "size": size, "resolution": 80},
            {"type": "MeshView"},
            {"type": "CollisionMesh", "fromMeshView": False},
            {"type": "MeshTerrainGenerator", "power": look["power"], "scale": look["scale"], "useBorder": True,
             "border": 8, "meshVerteces": size,
             "curve": {"keys": [{"time": 0, "value": 1}, {"time": 4, "value": 0}]},
             "nCurve": {"keys": [{"time": 0, "value": 0}, {"time": 4, "value": 1}]},
             "gradient": {"mode": "Blend", "colourKeys": [
                 {"time": 0, "colour": colours[0]}, {"time": 0.6, "colour": colours[1]},
                 {"time": 1, "colour": colours[2]}]}},
        ],
    }


def areal():
    w, d = COLUMNS * CELL, ROWS * CELL
    return {
        "name": "Areal",
        "children": [
            {"name": "Cells", "children": cells()},
            {"name": "Border",
             "components": [{"type": "BorderSpawner", "Borderposition": [f"Border/Segment{i}" for i in range(15)]}],
             "children": border()},
            {"name": "Alcove", "children": alcove()},
            {"name": "HeroStart", "position": [CELL + CELL / 2, 0, -ALCOVE_DEPTH / 2]},
        ],
    }


if __name__ == "__main__":
    target = pathlib.Path(__file__).resolve().parent.parent / "content/resources/ArealAndLevelmanager/Areal.json"
    target.write_text(dumps(areal()))
    print(f"wrote {target}")
