#!/usr/bin/env python3
"""Writes the level descriptions content/resources/ArealAndLevelmanager/Level*.json
and their scenes: the first six from the hand-made plans below, the other 66
from the compact plans of level_curve.py.

A plan names, for the 4 x 3 grid of cells (cell n at column n % 4, row n // 4;
see make_areal.py): each cell's wall material, the passages between
neighbouring cells (an open gap or a door; every other edge between two cells
is a wall), the exits, the extras and the arenas. Edges on the field's rim
belong to the border, which is a wall of the border material except for the
opening from the start yard into cell 1 and the exits. The script checks that
every arena and exit can be reached from the start.
"""
import collections
import pathlib

import level_curve
import make_areal
import make_content
import make_level_ui
import make_hud
from content_json import dumps

CONTENT = pathlib.Path(__file__).resolve().parent.parent / "content"
ROOT = CONTENT / "resources/ArealAndLevelmanager"
# Where the level scenes put the playing field (its ArealPosition).
FIELD_ORIGIN = (-32.0, 0.0, -24.0)
COLUMNS, ROWS = 4, 3
START_CELL, START_SEGMENT, ALCOVE_SEGMENT = 1, 1, 14
# Arena checkpoints: how far inside the arena they stand, how deep their
# volume is, and how wide for a door's gap (None: an open passage).
CHECKPOINT_INSET, CHECKPOINT_DEPTH = 1.6, 3
CHECKPOINT_SPAN = {"Door": 5, None: make_areal.CELL - 2}

# Border segment -> (cell, side) it closes.
SEGMENTS = {}
for c in range(COLUMNS):
    SEGMENTS[c] = (c, "south")
for r in range(ROWS):
    SEGMENTS[4 + r] = (r * COLUMNS + COLUMNS - 1, "east")
for i, c in enumerate(reversed(range(COLUMNS))):
    SEGMENTS[7 + i] = ((ROWS - 1) * COLUMNS + c, "north")
for i, r in enumerate(reversed(range(ROWS))):
    SEGMENTS[11 + i] = (r * COLUMNS, "west")
SIDE_OF_SLOT = {0: "east", 1: "north"}


def neighbour(cell, slot):
    col, row = cell % COLUMNS, cell // COLUMNS
    if slot == 0:
        return cell + 1 if col + 1 < COLUMNS else None
    return cell + COLUMNS if row + 1 < ROWS else None


def plan(materials, passages, exits, extras, arenas, border="Stone", ignored_exit_segments=()):
    """materials: one per cell; passages: {(a, b): None | "Door"}; exits: list of
    ("border", segment, piece) or ("cell", cell, slot, piece); extras: {cell: set of
    "obstacle", "prop", "fence"}; arenas: {cell: (waves, [kinds], boss or None, boss wave)}."""
    nodes = []
    for n in range(COLUMNS * ROWS):
        slots = []
        for slot in (0, 1):
            other = neighbour(n, slot)
            if other is None:
                piece = "None"  # the rim belongs to the border
            else:
                key = (n, other)
                piece = "Wall" if key not in passages else (passages[key] or "None")
            slots.append({"myWallTyp": piece, "Exit": False})
        extra = extras.get(n, set())
        arena = arenas.get(n)
        waves, kinds, boss, boss_wave = arena if arena else (0, [], None, 0)
        nodes.append({
            "myWallMaterial": materials[n],
            "serializedWalls": slots,
            "RandomObjects": "prop" in extra,
            "UseObstacle": "obstacle" in extra,
            "UseFence": "fence" in extra,
            "UseEnemySpawner": arena is not None,
            "WavesLengthIndex": waves,
            "maxEnemiesArray": 0,
            "serializedSpawner": [{"enemyName": k} for k in kinds],
            "BossUse": boss is not None,
            "bossEnemyName": boss or "E0",
            "BossWaveNumber": boss_wave,
        })
    segments = [{"myWallMaterial": border, "myWallTyp": "Wall", "Exit": False} for _ in range(15)]
    segments[START_SEGMENT]["myWallTyp"] = "None"
    for j in ignored_exit_segments:  # an exit flag on an open segment places nothing
        segments[j] = {"myWallMaterial": border, "myWallTyp": "None", "Exit": True}
    exit_cells = []
    for e in exits:
        if e[0] == "border":
            _, j, piece = e
            segments[j] = {"myWallMaterial": border, "myWallTyp": piece, "Exit": True}
            exit_cells.append(SEGMENTS[j][0])
        else:
            _, cell, slot, piece = e
            nodes[cell]["serializedWalls"][slot] = {"myWallTyp": piece, "Exit": True}
            exit_cells.append(cell)
    check_reachable(passages, list(arenas) + exit_cells)
    return (nodes, segments, [exit_pose(e) for e in exits], arena_checkpoints(passages, arenas))


def arena_checkpoints(passages, arenas):
    """A checkpoint just inside every way into every arena, also where one
    arena leads straight into the next: doors close behind the hero for good,
    so a hero who dies in an arena must come back inside it, where the battle
    begins anew once the arena waits again. Each spans its passage (a door's
    gap, or the whole side of an open one) so the hero cannot pass it by."""
    entries = sorted({(outside, arena) for a, b in passages
                      for outside, arena in ((a, b), (b, a)) if arena in arenas})
    out = []
    for outside, arena in entries:
        across = CHECKPOINT_SPAN[passages.get((outside, arena), passages.get((arena, outside)))]
        along_x = abs(outside - arena) == COLUMNS  # a north-south passage: its gap runs along x
        size = (across, 3, CHECKPOINT_DEPTH) if along_x else (CHECKPOINT_DEPTH, 3, across)
        out.append((between(outside, arena, 0.5 + CHECKPOINT_INSET / make_areal.CELL), size))
    return out


def between(cell_a, cell_b, share):
    """A point `share` of the way from the centre of cell_a to that of cell_b."""
    ax, _, az = make_areal.cells()[cell_a]["position"]
    bx, _, bz = make_areal.cells()[cell_b]["position"]
    return (FIELD_ORIGIN[0] + ax + (bx - ax) * share, 0.0, FIELD_ORIGIN[2] + az + (bz - az) * share)


def exit_pose(exit_entry):
    """World position and yaw of an exit's point."""
    if exit_entry[0] == "border":
        point = make_areal.border()[exit_entry[1]]
    else:
        _, cell, slot, _ = exit_entry
        cell_entry = make_areal.cells()[cell]
        centre = cell_entry["position"]
        child = cell_entry["children"][slot]
        point = {"position": [centre[0] + child["position"][0], 0, centre[2] + child["position"][2]],
                 "rotation": child["rotation"]}
    x, _, z = point["position"]
    return (FIELD_ORIGIN[0] + x, 0.0, FIELD_ORIGIN[2] + z), point["rotation"][1]


def check_reachable(passages, targets):
    links = collections.defaultdict(set)
    for a, b in passages:
        links[a].add(b)
        links[b].add(a)
    seen, todo = {START_CELL}, [START_CELL]
    while todo:
        for nxt in links[todo.pop()]:
            if nxt not in seen:
                seen.add(nxt)
                todo.append(nxt)
    missing = [t for t in targets if t not in seen]
    assert not missing, f"cells {missing} cannot be reached from the start"


def description(name, nodes, segments):
    return {"name": name, "tag": "LevelManager",
            "components": [{"type": "LevelManager", "serializedNodes": nodes, "serializedBorder": segments}]}


D = "Door"
LEVELS = {
    # One arena on the straight road north; an exit door in the north rim.
    "Level1.1": plan(
        materials=["Wood"] * 12,
        passages={(1, 5): D, (5, 9): D, (0, 1): None, (9, 10): None, (4, 8): None, (8, 9): None},
        exits=[("border", 9, "Door")],
        extras={0: {"fence"}, 2: {"obstacle"}, 4: {"prop"}, 8: {"obstacle", "fence"}, 10: {"prop"}},
        arenas={5: (2, ["E0", "E1"], None, 0)},
        border="Wood",
        ignored_exit_segments=(START_SEGMENT,)),
    # Two arenas in a row, a boss in the second; the exit stands in a cell's north wall.
    "Level1.2": plan(
        materials=["Board", "Stone", "Stone", "City"] + ["Stone"] * 8,
        passages={(1, 2): D, (2, 6): D, (6, 10): D, (0, 1): None, (5, 6): None},
        exits=[("cell", 10, 1, "Wall")],
        extras={0: {"fence"}, 1: {"prop", "fence"}, 3: {"prop"}, 5: {"obstacle"}},
        arenas={2: (2, ["E0", "E1", "E1A1"], None, 0), 6: (3, ["E1", "E1m2", "E2"], "E3", 3)}),
    # Three arenas on a winding road; an exit door in the east rim.
    "Level1.3": plan(
        materials=["Board"] * 6 + ["City"] * 6,
        passages={(0, 1): None, (0, 4): D, (4, 8): D, (8, 9): D, (9, 10): D, (6, 10): D, (6, 7): D, (2, 3): None},
        exits=[("border", 5, "Door")],
        extras={2: {"prop", "fence"}, 3: {"fence"}, 5: {"obstacle"}, 11: {"prop"}},
        arenas={4: (2, ["E1", "E2"], None, 0), 9: (3, ["E1A1", "E2", "E3"], "E4", 2),
                6: (3, ["E2", "E3", "E1m2"], None, 0)},
        border="Board"),
    # A cell with no walls at all holds the exit in its east slot.
    "Level1.4": plan(
        materials=["City"] * 3 + ["None"] + ["City"] * 8,
        passages={(1, 5): D, (5, 6): D, (6, 7): D, (3, 7): None, (0, 1): None, (2, 3): D, (9, 10): None},
        exits=[("cell", 3, 0, "Door")],
        extras={0: {"prop"}, 2: {"obstacle", "fence"}, 9: {"prop", "fence"}, 10: {"obstacle"}},
        arenas={5: (2, ["E3", "E4"], None, 0), 7: (3, ["E4", "E5"], "E6", 1)},
        border="City"),
    # Four arenas, one row of each material; the exit in the south rim.
    "Level1.5": plan(
        materials=["Board"] * 4 + ["Wood"] * 4 + ["Stone"] * 4,
        passages={(0, 1): D, (0, 4): None, (4, 8): D, (8, 9): None, (9, 10): D, (6, 10): D, (2, 6): None,
                  (2, 3): D, (5, 9): None},
        exits=[("border", 3, "Wall")],
        extras={3: {"prop", "fence"}, 4: {"fence"}, 5: {"obstacle"}, 7: {"prop"}, 11: {"obstacle", "fence"}},
        arenas={0: (1, ["E0", "E1"], None, 0), 8: (2, ["E1", "E1A1"], None, 0),
                10: (2, ["E1A1", "E1m2"], None, 0), 2: (2, ["E1m2", "E2"], "E3", 1)},
        border="Wood"),
    # Five arenas across the field; two exits.
    "Level1.6": plan(
        materials=["Stone", "Stone", "City", "City"] * 3,
        passages={(1, 5): D, (4, 5): D, (4, 8): D, (8, 9): None, (9, 10): D, (6, 10): D, (6, 7): None,
                  (7, 11): D, (0, 1): None, (2, 3): None, (2, 6): D},
        exits=[("border", 7, "Door"), ("border", 11, "Wall")],
        extras={0: {"prop"}, 2: {"prop", "fence"}, 3: {"obstacle"}, 9: {"fence"}},
        arenas={5: (1, ["E0", "E1"], None, 0), 4: (2, ["E1", "E1A1"], None, 0),
                10: (2, ["E1A1", "E1m2"], None, 0), 6: (2, ["E1m2", "E2", "E1"], None, 0),
                11: (3, ["E2", "E3", "E1m2"], "E4", 2)},
        border="City"),
}


def checkpoint(name, position, size=(3, 3, 3)):
    marker = {"type": "BoxShape", "size": [0.6, 0.1, 0.6], "center": [0, 0.05, 0], "colour": "#f0f0f0"}
    return {"name": name, "position": list(position), "components": [
        {"type": "MeshView"},
        marker,
        {"type": "BoxVolume", "trigger": True, "size": list(size), "center": [0, size[1] / 2, 0]},
        {"type": "Checkpoint", "MyMeshrenderer": name},
    ]}


def scene_objects(exits, checkpoints=(), world=1):
    """The objects of a level scene: the loader and the point of the playing
    field, what the arenas and the score talk to, the player and, for each
    exit, the exit door and a marker that shows the way out once every arena
    is won."""
    hero_x = FIELD_ORIGIN[0] + make_areal.CELL * 1.5
    hero_z = FIELD_ORIGIN[2] - make_areal.ALCOVE_DEPTH / 2
    ground = make_areal.ground(world)
    ground["position"] = [FIELD_ORIGIN[i] + ground["position"][i] for i in range(3)]
    objects = [
        {"name": "ArealPosition", "position": list(FIELD_ORIGIN)},
        ground,
        {"name": "LevelLoader", "components": [{"type": "LoadLevelManager", "ArealPosition": "ArealPosition"}]},
        {"name": "WavesText", "components": [{"type": "ScreenText"}]},
        {"name": "ScoreText", "components": [{"type": "ScreenText"}, {"type": "ScoreManager"}]},
        {"name": "BattlePlayer", "components": [{"type": "AudioSource"}]},
        {"name": "AmbientPlayer", "components": [{"type": "AudioSource"}]},
        {"name": "LevelSounds", "components": [{"type": "LevelSounds", "startWait": 8, "spawnWait": 25,
                                                "stingSource": "AmbientPlayer",
                                                "stings": ["level_sting_1", "level_sting_2"]}]},
        {"name": "HeroSpawn", "position": [hero_x, 0, hero_z]},
        checkpoint("StartCheckpoint", (hero_x, 0, hero_z)),
        {"name": "LockLevel", "components": [{"type": "LockLevel"}]},
        # The armor catalogue the hero's armor reads (make_equipment.py).
        {"template": "Armor/GameManager", "name": "GameManager"},  # named, as every scene object is
        {"name": "Camera", "position": [hero_x, 8, hero_z - 9], "components": [{"type": "FollowCamera"}]},
        {"name": "ExitMenuPanel", "components": [{"type": "ScreenText", "text": "Level complete"}]},
        {"name": "Potions", "components": [{"type": "ScreenText"},
                                           {"type": "HealthUse", "text": "Potions"}]},
        {"name": "GameController", "components": [{"type": "GameController", "spawnPoint": "HeroSpawn",
                                                   "heroPlaceholder": "Player", "heroFolder": "Heroes",
                                                   "heroName": "Hero", "respawnDelay": 3,
                                                   "ActiveCheckpoint": "StartCheckpoint",
                                                   "soundEmitter": "Sounds/Emitter",
                                                   "spawnSounds": ["hero_spawn_1", "hero_spawn_2"]}]},
        # The level author's stand-in; the game controller replaces it by the hero.
        {"name": "Player", "tag": "Player", "position": [hero_x, 0, hero_z], "components": [
            {"type": "BoxShape", "size": [0.9, 1.9, 0.9], "center": [0, 0.95, 0], "colour": "#2f6fdf"},
        ]},
    ]
    for i, (position, size) in enumerate(checkpoints):
        objects.append(checkpoint(f"Checkpoint{i}", position, size))
    for i, ((x, y, z), yaw) in enumerate(exits):
        # The exit menu shows on the goal's own volume (the exit stands where
        # the goal piece does, facing the same way), never before the next
        # level is unlocked: a tap on it at first sight must not lose the
        # unlock. Each exit has its own panel (make_level_ui).
        children = [{"name": "Portcullis", "components": [
            {"type": "BoxShape", "size": [4.4, 3.4, 0.2], "center": [0, 1.7, 0], "colour": "#4a4a4a"}]},
                    {"name": "ExitMenuTrigger", "components": [
                        {"type": "BoxVolume", "trigger": True, "size": make_content.GOAL_SIZE,
                         "center": make_content.GOAL_CENTER},
                        {"type": "Exit"}]}]
        objects.append({
            "name": f"ExitDoor{i}", "position": [x, y, z], "rotation": [0, yaw, 0],
            "components": [
                {"type": "BoxVolume", "trigger": True, "size": [7, 3, 7], "center": [0, 1.5, 0]},
                {"type": "Animator", "responses": [
                    {"trigger": "OpenTheDoor", "target": "Portcullis", "offset": [0, 3, 0], "seconds": 1.0}]},
                {"type": "W2DoorOpener", "anim": f"ExitDoor{i}", "audioSource": "Sounds/Emitter",
                 "OpenDoorSounds": ["door_open"]},
            ],
            "children": children,
        })
        objects.append({"name": f"ExitMarker{i}", "tag": "DoorExitImage", "position": [x, 5, z], "components": [
            {"type": "BoxShape", "size": [1.2, 1.2, 1.2], "center": [0, 0, 0], "colour": "#3fe05a"}]})
    return make_hud.add_to_scene(objects)


for _name, _world, _arguments in level_curve.generated():
    LEVELS[_name] = plan(**_arguments)


def world_of(name):
    return int(name[len("Level"):].split(".")[0])


if __name__ == "__main__":
    for name, (nodes, segments, exits, checkpoints) in LEVELS.items():
        (ROOT / f"{name}.json").write_text(dumps(description(name, nodes, segments)))
        scene = {"objects": scene_objects(exits, checkpoints, world_of(name))}
        (CONTENT / "scenes" / f"{name}.json").write_text(dumps(scene))
    print(f"wrote {len(LEVELS)} level descriptions and their scenes")
    # Levels without a scene of their own open the shared layout, which has no exit door.
    (CONTENT / "scenes/Level.json").write_text(dumps({"objects": scene_objects([])}))
    make_level_ui.write_all()  # the exit menu, escape menu and frame rate cap of every level scene
