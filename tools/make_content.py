#!/usr/bin/env python3
"""Writes the level pieces under content/resources/: wall and door pieces of
the four materials, the exit piece, obstacles, random props, fences, the
twelve spawner templates and the enemy kinds.

Every piece is built from boxes: a BoxShape gives it visible geometry and a
colour (so a top-down picture can tell the pieces apart) and a solid
BoxVolume makes it block movement. Pieces stand on the point they are placed
at; wall pieces run CELL units along their local x axis.

Props, obstacles and fences share a cell's object point (its centre) with the
cell's spawner, so each keeps to its own part of the cell: obstacles fill the
middle (a cell with an obstacle gets no spawner), props stand in the north
east quarter, fences run along the south west quarter.
"""
import json

import make_destructibles
from content_json import dumps
from make_equipment import enemy_hand, hero_equipment
import pathlib

import make_level_ui

ROOT = pathlib.Path(__file__).resolve().parent.parent / "content/resources"
CELL = 16
WALL_HEIGHT = 3.0
WALL_THICKNESS = 0.6

MATERIAL_COLOURS = {
    "Board": "#d8b36a",  # light planks
    "Wood": "#7a4a21",   # dark logs
    "Stone": "#7f8790",  # grey blocks
    "City": "#b04a3a",   # brick
}


def box(name, size, at=(0, 0, 0), colour="#888888", solid=True, yaw=0):
    """An object with a box shape standing on `at` (its base at at.y)."""
    centre = [0, size[1] / 2, 0]
    components = [{"type": "BoxShape", "size": list(size), "center": centre, "colour": colour}]
    if solid:
        components.append({"type": "BoxVolume", "size": list(size), "center": centre})
    entry = {"name": name, "position": list(at), "components": components}
    if yaw:
        entry["rotation"] = [0, yaw, 0]
    return entry


def write(path, body):
    target = ROOT / (path + ".json")
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_text(dumps(body))


def wall(material):
    colour = MATERIAL_COLOURS[material]
    return {"name": "Wall", "children": [box("Body", (CELL, WALL_HEIGHT, WALL_THICKNESS), colour=colour)]}


def door(material):
    """Frames, a leaf that slides aside when the door opens, the opener's
    trigger (tagged "CloseDoor", so a battle switches it off) and a closer
    beyond the door that shuts it behind the player."""
    colour = MATERIAL_COLOURS[material]
    side = (CELL - 4) / 2
    return {
        "name": "Door",
        "components": [{"type": "Animator", "responses": [
            {"trigger": "OpenTheDoor", "target": "Leaf", "offset": [3.6, 0, 0], "seconds": 0.6, "blocks": False},
            {"trigger": "CloseTheDoor", "target": "Leaf", "offset": [-3.6, 0, 0], "seconds": 0.6, "blocks": True},
        ]}],
        "children": [
            box("FrameLeft", (side, WALL_HEIGHT, WALL_THICKNESS), at=(-(2 + side / 2), 0, 0), colour=colour),
            box("FrameRight", (side, WALL_HEIGHT, WALL_THICKNESS), at=(2 + side / 2, 0, 0), colour=colour),
            box("Leaf", (4, WALL_HEIGHT - 0.4, WALL_THICKNESS / 2), colour="#3b2412"),
            {"name": "Opener", "tag": "CloseDoor", "components": [
                {"type": "BoxVolume", "trigger": True, "size": [5, 3, 5], "center": [0, 1.5, 0]},
                {"type": "DoorOpener", "DoorOpenerCollider": "Opener", "anim": ".",
                 "audioSource": "Sounds/Emitter", "OpenDoorSounds": ["door_open"],
                 "CloseDoorSounds": ["door_close"]},
            ]},
            {"name": "Closer", "position": [0, 0, 5], "components": [
                {"type": "BoxVolume", "trigger": True, "size": [5, 3, 2], "center": [0, 1.5, 0]},
                {"type": "DoorCloser"},
            ]},
        ],
    }


# The goal's volume; the level scenes give their exit menu the same one.
GOAL_SIZE = [4.4, 3, 3]
GOAL_CENTER = [0, 1.5, 0]


def goal():
    gold = "#e8c547"
    return {
        "name": "Goal",
        "children": [
            box("PillarLeft", (0.8, 4, 0.8), at=(-2.6, 0, 0), colour=gold),
            box("PillarRight", (0.8, 4, 0.8), at=(2.6, 0, 0), colour=gold),
            box("Lintel", (6, 0.6, 0.8), at=(0, 4, 0), colour=gold, solid=False),
            # The part the hero has to reach; it reaches through the wall line
            # so it is met from either side of the piece it stands in.
            {"name": "Goal", "tag": "ArrowTarget", "position": [0, 0, 0],
             "components": [{"type": "BoxVolume", "trigger": True, "size": GOAL_SIZE, "center": GOAL_CENTER}]},
        ],
    }


OBSTACLES = {
    "1": [box("Crate", (4, 2, 4), colour="#9c6b3c"), box("Crate2", (2, 1.5, 2), at=(3, 0, 2), colour="#8a5a2f")],
    "2": [box("Boulder", (5, 3, 3.5), colour="#6d6d6d", yaw=20)],
    "3": [box("PillarA", (1.5, 4, 1.5), at=(-2, 0, 0), colour="#a9a9a9"),
          box("PillarB", (1.5, 4, 1.5), at=(2, 0, 1), colour="#a9a9a9"),
          box("Rubble", (3, 0.8, 2), at=(0, 0, -2), colour="#8c8c8c")],
    "4": [box("Logs", (6, 1.2, 1.6), colour="#6b4226", yaw=-15), box("Log", (5, 0.8, 1), at=(0, 1.2, 0), colour="#7b5230")],
}

# Props keep to the north east quarter of the cell: offset by (+4.5, +4.5).
PROPS = {
    "Rock5": [box("Rock", (2.5, 1.8, 2.2), colour="#5f6a6a", yaw=30)],
    "Rock6": [box("Rock", (3.2, 2.4, 2.6), colour="#707b7b", yaw=-25), box("Pebble", (1, 0.6, 1), at=(-1.8, 0, -1.4), colour="#707b7b")],
    "City_build2": [box("House", (4, 3.5, 3.5), colour="#c9b18f"), box("Roof", (4.4, 1, 3.9), at=(0, 3.5, 0), colour="#8b2e1f", solid=False)],
    "City_build3": [box("House", (3.5, 4.5, 3), colour="#d6c4a0"), box("Roof", (3.9, 1, 3.4), at=(0, 4.5, 0), colour="#6e2a1c", solid=False)],
    "City_build4": [box("Tower", (2.6, 6, 2.6), colour="#b9a27f"), box("Roof", (3, 1.2, 3), at=(0, 6, 0), colour="#4c5b7a", solid=False)],
    "City_build5": [box("House", (4.5, 3, 2.5), colour="#e0cfae"), box("Annex", (2, 2, 2), at=(-1, 0, -2), colour="#cbb894")],
    "City_build6": [box("House", (3, 3, 4), colour="#bfa583"), box("Chimney", (0.6, 1.5, 0.6), at=(1, 3, 1), colour="#555555", solid=False)],
    "City_tawern": [box("Tavern", (5, 3.5, 4), colour="#a57a4f"), box("Sign", (1.2, 0.8, 0.2), at=(0, 2.2, -2.2), colour="#f2d16b", solid=False)],
    "City_warehouse": [box("Warehouse", (5, 4, 5), colour="#8e7b64")],
    "Market_1": [box("Stall", (3, 1.2, 2), colour="#c27c3a"), box("Awning", (3.4, 0.2, 2.4), at=(0, 2.4, 0), colour="#d94f4f", solid=False)],
    "wall_small_group1": [box("Low", (4, 1, 0.5), colour="#9a9a8a"), box("Low2", (0.5, 1, 3), at=(-1.8, 0, 1.6), colour="#9a9a8a")],
    "wall_small_group2": [box("Low", (5, 1.2, 0.5), colour="#a39e8c", yaw=10), box("Stub", (1, 1.2, 1), at=(2, 0, 1.5), colour="#a39e8c")],
}

# Fences keep to the south west quarter: offset by (-4.5, -4.5).
FENCES = {
    "1": [box("Rail", (6, 1, 0.3), colour="#caa472")],
    "2": [box("RailA", (5, 1, 0.3), at=(0, 0, -1), colour="#b38b59"), box("RailB", (0.3, 1, 4), at=(-2.5, 0, 1), colour="#b38b59")],
    "3": [box("Palisade", (6, 1.8, 0.5), colour="#7d5a36", yaw=-20)],
}


def group(name, parts, offset, extras=()):
    return {"name": name, "children": [{"name": "Parts", "position": list(offset), "children": parts}, *extras]}


def spawner(n):
    """Spawner n: a trigger volume over the cell, four spawn points facing
    the centre, a marker shown while the arena waits."""
    inner = CELL - 2
    corners = [(-4, -4), (4, -4), (4, 4), (-4, 4)]
    points = [{"name": f"SpawnPoint{i}", "position": [x, 0, z],
               "components": [{"type": "SpawnPointEnemy", "target": "."}]}
              for i, (x, z) in enumerate(corners)]
    return {
        "name": f"Spawner{n}",
        "tag": "Spawner",
        # The arena's trigger volume sits on the spawner itself, which hears its contacts.
        "components": [
            {"type": "BoxVolume", "trigger": True, "size": [inner, 4, inner], "center": [0, 2, 0]},
            {"type": "Spawner", "SpawnerNumber": n,
             "SpawnPoints": [f"SpawnPoints/SpawnPoint{i}" for i in range(len(corners))],
             "startWait": 2, "spawnWait": 1.5, "waveWait": 3, "myColliders": ["."],
             "BattleImage": "BattleImage"},
        ],
        "children": [
            {"name": "SpawnPoints", "children": points},
            box("BattleImage", (1, 1, 1), at=(0, 3, 0), colour="#e03030", solid=False, yaw=45),
        ],
    }


# Enemy kinds, weakest to strongest: body size (width, height), colour,
# health, score value, speed and strike damage. E7 and E8 are the bosses of
# the later worlds: big, slow, hard to bring down, heavy strikes with a
# longer reach (BOSS_REACH).
ENEMIES = {
    "E0": (0.8, 1.6, "#6aa84f", 30, 1, 2.5, 4), "E1": (0.9, 1.8, "#38761d", 40, 1, 2.8, 5),
    "E1A1": (0.9, 1.8, "#93c47d", 45, 2, 3.2, 5), "E1m2": (1.0, 1.9, "#274e13", 55, 2, 2.6, 6),
    "E2": (1.0, 2.0, "#b45f06", 60, 3, 3.0, 6), "E3": (1.1, 2.1, "#e69138", 75, 4, 3.0, 7),
    "E4": (1.2, 2.2, "#a61c00", 85, 5, 3.2, 7), "E5": (1.3, 2.3, "#cc0000", 95, 6, 3.4, 8),
    "E6": (1.4, 2.5, "#674ea7", 110, 8, 3.0, 8), "E7": (1.7, 2.8, "#351c75", 220, 20, 2.7, 11),
    "E8": (2.2, 3.4, "#20124d", 330, 40, 2.4, 13),
}
BOSS_REACH = {"E7": 2.0, "E8": 2.4}


def enemy(name):
    width, height, colour, health, score, speed, damage = ENEMIES[name]
    weapon, hand = enemy_hand(name, width)
    return {
        "name": name,
        "tag": "Enemy",
        "components": [
            {"type": "BoxShape", "size": [width, height, width], "center": [0, height / 2, 0], "colour": colour},
            {"type": "Body"},
            {"type": "SphereVolume", "radius": width / 2, "center": [0, width / 2, 0]},
            {"type": "EnemyCharacter", "health": health, "scoreValue": score, "moveSpeed": speed,
             "attackDamage": damage, "deathSounds": ["enemy_death_1", "enemy_death_2"],
             **({"attackRange": BOSS_REACH[name]} if name in BOSS_REACH else {})},
            weapon,
        ],
        "children": [hand],
    }


def hero():
    """The hero the game controller places: body, health and stamina, the
    battle music it carries, the bought maxima it takes on, its equipment."""
    equipment, holders = hero_equipment()
    return {
        "name": "Hero",
        "tag": "Player",
        "components": [
            {"type": "BoxShape", "size": [0.9, 1.9, 0.9], "center": [0, 0.95, 0], "colour": "#2f6fdf"},
            {"type": "Body"},
            {"type": "SphereVolume", "radius": 0.5, "center": [0, 0.5, 0]},
            {"type": "HeroCharacter"},
            {"type": "HealthAndStaminaPlus"},
            {"type": "PlayerMovement"},
            {"type": "Music", "stings": ["battle_sting_1", "battle_sting_2", "battle_sting_3"],
             "EnemySpawnSounds": ["enemy_spawn_1", "enemy_spawn_2"]},
            *equipment,
        ],
        "children": holders + [make_level_ui.goal_arrow()],
    }


def main():
    make_destructibles.main()
    for material in MATERIAL_COLOURS:
        write(f"Wall/{material}/Wall", wall(material))
        write(f"Wall/{material}/Door", door(material))
    write("Wall/Goal", goal())
    for name, parts in OBSTACLES.items():
        write(f"Obstacles/{name}", {"name": name, "children": parts})
    for name, parts in PROPS.items():
        write(f"RandomArealObjects/{name}", group(name, parts, (4.5, 0, 4.5), make_destructibles.props()))
    for name, parts in FENCES.items():
        write(f"Fence/{name}", group(name, parts, (-4.5, 0, -4.5)))
    for n in range(12):
        write(f"Spawner/Spawner{n}", spawner(n))
    for name in ENEMIES:
        write(f"AI/{name}", enemy(name))
    write("Sounds/Emitter", {"name": "Emitter", "components": [{"type": "AudioSource"}]})
    write("Heroes/Hero", hero())
    print(f"wrote the level pieces under {ROOT}")


if __name__ == "__main__":
    main()
