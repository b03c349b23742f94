"""The generated levels: a compact plan per level, laid out on the 4 x 3 grid.

A compact plan says how hard a level is: how many arenas, how many waves
each sends, which enemy kinds (a window on the kinds from weakest to
strongest) and whether the last arenas bring bosses. The plans follow a
curve through each world (more arenas, more waves, stronger kinds toward
level 24), and each world starts above where the one before started.
`TUNING` overrides single plans where a balance run asked for it.

The layout comes from a generator seeded with the level's name, so it is
the same on every run: a road of passages from the start cell through the
arenas to an exit on the field's rim, side rooms off it, doors and open
gaps, extras in the cells off the arenas, and the world's materials.
"""
import random

COLUMNS, ROWS = 4, 3
START_CELL, START_SEGMENT = 1, 1
KINDS = ["E0", "E1", "E1A1", "E1m2", "E2", "E3", "E4", "E5", "E6", "E7", "E8"]

# Per world: arenas, waves per arena and the strongest kind's index, each
# from level 1 to level 24; the boss kinds, and from which level on every
# level has a boss (before that every third level).
WORLDS = {
    1: {"arenas": (2, 5), "waves": (1, 3), "tier": (1.5, 5.0), "bosses": ["E3", "E4", "E5"], "boss_from": 18},
    2: {"arenas": (3, 5), "waves": (2, 3), "tier": (4.0, 7.0), "bosses": ["E6", "E7"], "boss_from": 12},
    3: {"arenas": (3, 5), "waves": (2, 4), "tier": (5.5, 8.5), "bosses": ["E7", "E8"], "boss_from": 1},
}

# Materials of each world's cells (a level picks two) and of its border.
LOOKS = {
    1: {"cells": ["Wood", "Board"], "border": ["Wood", "Board"]},
    2: {"cells": ["Stone", "Board", "Stone"], "border": ["Stone"]},
    3: {"cells": ["City", "Stone", "City"], "border": ["City", "Stone"]},
}

# Single plans changed after balance runs: level name -> fields to replace.
# World 3's fifth arena and fourth wave would both come at level 19; the
# fourth wave waits until level 23.
TUNING = {f"Level3.{n}": {"waves": 3} for n in (19, 20, 21, 22)}


def lerp(a, b, t):
    return a + (b - a) * t


def compact_plan(world, level):
    """How hard level `level` of `world` is."""
    w = WORLDS[world]
    p = (level - 1) / 23
    arenas = round(lerp(*w["arenas"], p))
    waves = round(lerp(*w["waves"], p))
    tier = lerp(*w["tier"], p)
    boss_every_level = level >= w["boss_from"]
    bosses = 0
    if boss_every_level:
        bosses = 2 if world == 3 and level >= 20 else 1
    elif level % 3 == 0:
        bosses = 1
    boss_kind = w["bosses"][min(len(w["bosses"]) - 1, int(p * len(w["bosses"])))]
    out = {"arenas": arenas, "waves": waves, "tier": tier, "bosses": bosses, "boss": boss_kind}
    out.update(TUNING.get(f"Level{world}.{level}", {}))
    return out


def neighbours(cell):
    col, row = cell % COLUMNS, cell // COLUMNS
    out = []
    if col > 0:
        out.append(cell - 1)
    if col + 1 < COLUMNS:
        out.append(cell + 1)
    if row > 0:
        out.append(cell - COLUMNS)
    if row + 1 < ROWS:
        out.append(cell + COLUMNS)
    return out


def rim_segments(cell):
    """The border segments closing the cell's sides on the field's rim."""
    col, row = cell % COLUMNS, cell // COLUMNS
    out = []
    if row == 0:
        out.append(col)
    if col == COLUMNS - 1:
        out.append(4 + row)
    if row == ROWS - 1:
        out.append(7 + (COLUMNS - 1 - col))
    if col == 0:
        out.append(11 + (ROWS - 1 - row))
    return [s for s in out if s != START_SEGMENT]


def road(rng, length):
    """A self-avoiding walk from the start cell ending on the rim."""
    for _ in range(2000):
        path = [START_CELL]
        while len(path) < length:
            options = [m for m in neighbours(path[-1]) if m not in path]
            if not options:
                break
            path.append(rng.choice(options))
        if len(path) == length and rim_segments(path[-1]):
            return path
    return road(rng, length - 1)


def edge(a, b):
    return (min(a, b), max(a, b))


def layout(name, world, compact):
    """The arguments of make_levels.plan for one generated level."""
    rng = random.Random(name)
    arenas_wanted = compact["arenas"]
    path = road(rng, min(COLUMNS * ROWS - 1, arenas_wanted + 1 + rng.randint(1, 3)))
    # Arenas spread along the road, never the start cell; the last one is
    # often the road's end, by the exit.
    slots = list(range(1, len(path)))
    chosen = sorted(rng.sample(slots, min(arenas_wanted, len(slots))))
    arena_cells = [path[i] for i in chosen]

    # Doors close behind the hero for good, so the road is the only way on:
    # one passage between each two cells that follow each other on it.
    # Side rooms hang off it through open gaps only (a door closing behind
    # a hero in a dead end would shut it in).
    passages = {}
    for a, b in zip(path, path[1:]):
        door = b in arena_cells or a in arena_cells or rng.random() < 0.5
        passages[edge(a, b)] = "Door" if door else None
    off_road = [c for c in range(COLUMNS * ROWS) if c not in path]
    rng.shuffle(off_road)
    for cell in off_road[:rng.randint(1, 3)]:
        near = [m for m in neighbours(cell) if m in path]
        if near:
            passages[edge(cell, rng.choice(near))] = None

    look = LOOKS[world]
    first, second = rng.sample(look["cells"], 2) if len(set(look["cells"])) > 1 else look["cells"][:2]
    materials = [first if (c // COLUMNS + c % COLUMNS + rng.randint(0, 1)) % 2 else second
                 for c in range(COLUMNS * ROWS)]
    border = rng.choice(look["border"])

    extras = {}
    for cell in range(COLUMNS * ROWS):
        if cell in arena_cells:
            continue  # spawn points keep the arena's quarters clear
        roll = rng.random()
        if cell in path:
            pick = {"prop"} if roll < 0.35 else {"fence"} if roll < 0.55 else {"obstacle"} if roll < 0.7 else set()
        else:
            pick = {"obstacle", "fence"} if roll < 0.3 else {"prop", "fence"} if roll < 0.6 else {"prop"}
        if pick:
            extras[cell] = pick

    tier = compact["tier"]
    arenas = {}
    for i, cell in enumerate(arena_cells):
        late = i / max(1, len(arena_cells) - 1)  # 0 for the first arena, 1 for the last
        top = min(KINDS.index("E6"), int(round(tier + 0.8 * late)))  # E7 and E8 come as bosses only
        kinds = KINDS[max(0, top - 2):top + 1]
        has_boss = i >= len(arena_cells) - compact["bosses"]
        # The first arena of a level eases in; a late one without a boss may send a wave more.
        waves = max(1, compact["waves"] + (1 if late >= 0.75 and not has_boss and rng.random() < 0.5 else 0)
                    - (1 if late < 0.25 and compact["waves"] > 1 else 0))
        boss = None
        boss_wave = 0
        if has_boss:
            waves = max(2, waves - 1)  # the boss stands in for a wave
            boss = compact["boss"] if i == len(arena_cells) - 1 else max(KINDS[top + 1], "E7", key=KINDS.index)
            boss_wave = rng.randint(1, waves - 1)  # a boss in the last wave could be skipped by a quick win
        arenas[cell] = (waves, kinds, boss, boss_wave)

    end = path[-1]
    exits = [("border", rng.choice(rim_segments(end)), rng.choice(["Door", "Wall"]))]
    return {"materials": materials, "passages": passages, "exits": exits, "extras": extras,
            "arenas": arenas, "border": border}


def generated(first_world_level=7):
    """(name, world, plan arguments) for every generated level."""
    out = []
    for world in (1, 2, 3):
        for level in range(1, 25):
            if world == 1 and level < first_world_level:
                continue
            name = f"Level{world}.{level}"
            out.append((name, world, layout(name, world, compact_plan(world, level))))
    return out
