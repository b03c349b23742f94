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
"""
import json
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
        out.append({
            "name": f"Cell{n}",
            "position": [cx, 0, cz],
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
    segments += [(w, r * CELL + CELL / 2, 90) for r in range(ROWS)]
    segments += [(c * CELL + CELL / 2, d, 180) for c in reversed(range(COLUMNS))]
    segments += [(0, r * CELL + CELL / 2, 270) for r in reversed(range(ROWS))]
    segments.append((CELL + CELL / 2, -ALCOVE_DEPTH, 0))
    assert len(segments) == 15
    return [point(f"Segment{i}", x, z, yaw) for i, (x, z, yaw) in enumerate(segments)]


def areal():
    w, d = COLUMNS * CELL, ROWS * CELL
    return {
        "name": "Areal",
        "children": [
            {"name": "Ground", "position": [w / 2, 0, d / 2]},
            {"name": "Cells", "children": cells()},
            {"name": "Border", "children": border()},
            {"name": "HeroStart", "position": [CELL + CELL / 2, 0, -ALCOVE_DEPTH / 2]},
        ],
    }


if __name__ == "__main__":
    target = pathlib.Path(__file__).resolve().parent.parent / "content/resources/ArealAndLevelmanager/Areal.json"
    target.write_text(json.dumps(areal(), indent=2) + "\n")
    print(f"wrote {target}")
