#!/usr/bin/env python3
"""Writes the equipment under content/resources/: the 13 sword models
(Swords/0 ... Swords/12), the 7 shield models (Shields/0 ... Shields/6), the
three mixed shop items (Mixed/0 ... Mixed/2), the armor catalogue with its
game manager (Armor/GameManager) and the hero of the shop (Heroes/ShopHero).

Every model is built from boxes of its own size and colour and carries the
item's record (WeaponSale) on its root: the hero fights with the damage and
stamina cost of the sword it holds and blocks with the defense of its shield.

make_content.py takes the hero's equipment from here (hero_equipment: the
sword and shield attach points and the armor models) and the enemies' hands
(enemy_hand).
"""
import pathlib

from content_json import dumps
from make_sprites import bar, box as area, circle, draw, rounded, triangle

ROOT = pathlib.Path(__file__).resolve().parent.parent / "content/resources"
SPRITES = ROOT.parent / "sprites"

# Swords, weakest first: name, blade (width, length), blade colour, guard colour,
# damage, stamina per strike, defense, description.
SWORDS = [
    ("Training Blade", (0.08, 0.90), "#c9ccd1", "#6b4f2a", 40, 25, 0,
     "A blunt practice sword. Every hero starts with one."),
    ("Iron Shortsword", (0.09, 0.95), "#a9adb3", "#4a4a4a", 46, 25, 1,
     "Short, plain and honest iron."),
    ("Bronze Edge", (0.10, 1.00), "#c28a44", "#7a4f1d", 52, 26, 1,
     "Soft metal, but it keeps a keen edge."),
    ("Steel Longsword", (0.10, 1.15), "#dfe3e8", "#33363b", 58, 27, 2,
     "Long reach for the patient fighter."),
    ("Ranger's Reach", (0.09, 1.25), "#b8d4b0", "#2f5e2a", 65, 28, 2,
     "Light in the hand, long in the blade."),
    ("Frostbite", (0.11, 1.15), "#a8e0ff", "#2a5d80", 72, 29, 3,
     "Cold to the touch, colder to be struck by."),
    ("Ember Saber", (0.12, 1.10), "#ff8a3d", "#7a1f0a", 80, 30, 3,
     "A curved blade that glows after every blow."),
    ("Stormcleaver", (0.14, 1.20), "#9fa8ff", "#28306b", 88, 31, 4,
     "Heavy as a thundercloud, loud as one too."),
    ("Grid Warden", (0.12, 1.30), "#f2e36b", "#6b5d10", 96, 32, 5,
     "Forged to guard the twelve cells."),
    ("Obsidian Fang", (0.13, 1.35), "#3b3b46", "#b01c3a", 105, 33, 5,
     "Black glass, sharper than any steel."),
    ("Sunforged Blade", (0.14, 1.40), "#ffd27a", "#a35a00", 114, 34, 6,
     "Hammered at noon on the highest wall."),
    ("Voidreaver", (0.15, 1.50), "#7d3cc9", "#1b0b33", 124, 35, 7,
     "It hums in the dark between the waves."),
    ("Crown of Edges", (0.16, 1.60), "#f5f5ff", "#c9a227", 135, 36, 8,
     "The last blade of the last arena."),
]

# Shields, weakest first: name, face (height, width), face colour, boss colour,
# defense (percent of a blocked hit it stops), stamina per block, description.
SHIELDS = [
    ("Plank Buckler", (0.90, 0.70), "#8a5a2b", "#5a3a1b", 90, 15,
     "Nailed together from fence boards."),
    ("Iron Round", (0.80, 0.80), "#8d9299", "#4a4d52", 91, 14,
     "A round of iron with a dented boss."),
    ("Oak Kite", (1.10, 0.70), "#6e4b24", "#c9a227", 92, 13,
     "Tall enough to hide behind."),
    ("Warden Tower", (1.30, 0.85), "#3f5f8a", "#e8e8e8", 93, 12,
     "A wall you can carry."),
    ("Ember Ward", (1.00, 0.90), "#b3401f", "#ffb35c", 94, 11,
     "Blows bounce off it in sparks."),
    ("Frost Aegis", (1.15, 0.95), "#8fd3f0", "#ffffff", 95, 10,
     "Cold iron that never bends."),
    ("Starlit Bulwark", (1.35, 1.00), "#2b2250", "#f2e36b", 96, 9,
     "Said to have stopped a falling star."),
]

# The mixed shop items, in the shop's order: potion, health bonus, stamina bonus.
MIXED = [
    ("Health Potion", "potion", "Restores 100 health when drunk. Keep a few for the arenas."),
    ("Vitality Draught", "health_bonus", "Raises your maximum health by 5, for good."),
    ("Endurance Tonic", "stamina_bonus", "Raises your maximum stamina by 10, for good."),
]

# The armor catalogue, per kind: name, price, health bonus, stamina bonus,
# defense, description, model (size, colour).
HELMS = [
    ("Cloth Hood", 0, 0, 0, 0, "Keeps the rain off. Not much else.", ((0.95, 0.25, 0.95), "#9c8c6c")),
    ("Iron Cap", 300, 10, 5, 2, "A simple cap of hammered iron.", ((0.98, 0.30, 0.98), "#8d9299")),
    ("Ridge Helm", 600, 20, 0, 4, "A crest of steel from brow to neck.", ((1.00, 0.40, 1.00), "#c0c4ca")),
    ("Warden Visor", 1000, 30, 10, 6, "Sees every wave coming.", ((1.05, 0.45, 1.05), "#3f5f8a")),
    ("Crest of Tides", 1600, 45, 20, 8, "Worn by those who outlast every wave.",
     ((1.10, 0.55, 1.10), "#c9a227")),
]
UPPER_ARMS = [
    ("Padded Sleeves", 0, 0, 0, 0, "Quilted cloth over the shoulders.", ((0.30, 0.30, 0.40), "#9c8c6c")),
    ("Ring Pauldrons", 250, 5, 10, 1, "Linked rings that jingle as you swing.",
     ((0.34, 0.32, 0.46), "#8d9299")),
    ("Plated Pauldrons", 550, 10, 20, 3, "Overlapping plates, light and strong.",
     ((0.38, 0.34, 0.50), "#c0c4ca")),
    ("Gilded Mantles", 1100, 20, 35, 5, "Gold-edged and surprisingly light.",
     ((0.42, 0.36, 0.54), "#c9a227")),
]
LOWER_ARMS = [
    ("Leather Wraps", 0, 0, 0, 0, "Strips of leather round the forearms.", ((0.22, 0.30, 0.22), "#7a4a21")),
    ("Studded Bracers", 200, 5, 5, 1, "Leather with iron studs.", ((0.25, 0.34, 0.25), "#5a3a1b")),
    ("Steel Vambraces", 500, 10, 15, 3, "Turns a blade aside.", ((0.27, 0.38, 0.27), "#c0c4ca")),
    ("Runed Gauntlets", 1000, 20, 25, 5, "Old marks glow faintly on the steel.",
     ((0.30, 0.42, 0.30), "#7d3cc9")),
]
ARMOR_KINDS = [("Helms", "helm", HELMS), ("Upper arms", "oarm", UPPER_ARMS),
               ("Lower arms", "uarm", LOWER_ARMS)]

# Where the hero holds and wears things (its body is a 0.9 x 1.9 x 0.9 box).
SWORD_HAND = (0.55, 1.0, 0.3)
SHIELD_HAND = (-0.55, 0.7, 0.2)
HELM_AT = (0, 1.75, 0)
UPPER_ARM_AT = (0.52, 1.45, 0)
LOWER_ARM_AT = (0.52, 1.0, 0.1)

# Enemy kinds hold the sword of their strength.
ENEMY_SWORDS = {"E0": 0, "E1": 1, "E1A1": 1, "E1m2": 2, "E2": 3, "E3": 4, "E4": 5, "E5": 6,
                "E6": 8, "E7": 10, "E8": 12}


def shape(name, size, at, colour):
    """A box shape standing on `at`; no volume (held models do not block)."""
    return {"name": name, "position": list(at),
            "components": [{"type": "BoxShape", "size": list(size), "center": [0, size[1] / 2, 0],
                            "colour": colour}]}


def record(icon, name, damage, stamina, defense, description):
    return {"type": "WeaponSale", "itemIconButton": icon, "WeaponName": name, "damage": damage,
            "staminaCost": stamina, "defense": defense, "description": description}


def sword(i):
    name, (width, length), blade, guard, damage, stamina, defense, description = SWORDS[i]
    return {
        "name": str(i),
        "tag": "Weapon",
        # The blade's reach: a trigger volume the hero switches on during a swing,
        # so what the swing meets (a crate, a barrel) hears a weapon.
        "components": [record(f"sword_{i}", name, damage, stamina, defense, description),
                       {"type": "BoxVolume", "trigger": True, "size": [0.9, 1.6, 1.8], "center": [-0.35, -0.2, 0.3]}],
        "children": [
            shape("Grip", (0.06, 0.06, 0.22), (0, -0.03, 0), guard),
            shape("Guard", (width * 3.2, 0.07, 0.06), (0, -0.035, 0.14), guard),
            shape("Blade", (width, 0.04, length), (0, -0.02, 0.17 + length / 2), blade),
        ],
    }


def shield(i):
    name, (height, width), face, boss, defense, stamina, description = SHIELDS[i]
    return {
        "name": str(i),
        "tag": "Weapon",
        "components": [record(f"shield_{i}", name, 0, stamina, defense, description)],
        "children": [
            shape("Face", (0.12, height, width), (0, -height / 2 + 0.2, 0), face),
            shape("Boss", (0.08, 0.22, 0.22), (-0.08, 0.09, 0), boss),
        ],
    }


def mixed(i):
    name, icon, description = MIXED[i]
    return {"name": str(i), "components": [record(icon, name, 0, 0, 0, description)]}


def catalogue():
    inventory = []
    for label, icon, pieces in ARMOR_KINDS:
        inventory.append({
            "armorName": label,
            "ArmorTyp": [{"itemIconButton": f"{icon}_{j}", "WeaponName": name, "cost": cost,
                          "damage": health, "staminaCost": stamina, "defense": defense,
                          "description": description, "have": 0}
                         for j, (name, cost, health, stamina, defense, description, _) in
                         enumerate(pieces)],
        })
    return inventory


def game_manager():
    """The game manager object a scene showing armor places, with the catalogue."""
    return {"name": "GameManager",
            "components": [{"type": "GameManager"},
                           {"type": "InventoryManager", "Inventory": catalogue()}]}


def mirrored(at):
    return (-at[0], at[1], at[2])


def armor_models():
    """The armor models on the hero, all hidden: the hero's CharacterArmor
    shows the worn ones."""
    children = []
    for j, (_, _, _, _, _, _, (size, colour)) in enumerate(HELMS):
        children.append(dict(shape(f"Helm{j}", size, HELM_AT, colour), active=False))
    for prefix, pieces, at in (("OArm", UPPER_ARMS, UPPER_ARM_AT), ("UArm", LOWER_ARMS, LOWER_ARM_AT)):
        for j, (_, _, _, _, _, _, (size, colour)) in enumerate(pieces):
            children.append(dict(shape(f"{prefix}R{j}", size, at, colour), active=False))
            children.append(dict(shape(f"{prefix}L{j}", size, mirrored(at), colour), active=False))
    return {"name": "Armor", "children": children}


def hero_equipment():
    """The components and children the hero template adds for its equipment:
    the weapon relay, the armor it wears and the two attach points."""
    components = [
        {"type": "WeaponRelay"},
        {"type": "CharacterArmor",
         "helms": [f"Armor/Helm{j}" for j in range(len(HELMS))],
         "oArmsR": [f"Armor/OArmR{j}" for j in range(len(UPPER_ARMS))],
         "oArmsL": [f"Armor/OArmL{j}" for j in range(len(UPPER_ARMS))],
         "uArmsR": [f"Armor/UArmR{j}" for j in range(len(LOWER_ARMS))],
         "uArmsL": [f"Armor/UArmL{j}" for j in range(len(LOWER_ARMS))]},
    ]
    children = [
        {"name": "SwordHand", "position": list(SWORD_HAND),
         "components": [{"type": "WeaponSpawn", "spawnPoints": "SwordHand", "FolderName": "Swords"}]},
        {"name": "ShieldHand", "position": list(SHIELD_HAND),
         "components": [{"type": "ShieldSpawn", "spawnPoints": "ShieldHand", "FolderName": "Shields"}]},
        armor_models(),
    ]
    return components, children


def shop_hero():
    """The hero standing in the shop: the body, the bought maxima it loads and
    saves, and the same equipment as the hero of the levels. It does not walk."""
    components, children = hero_equipment()
    return {
        "name": "ShopHero",
        "tag": "Player",
        "components": [
            {"type": "BoxShape", "size": [0.9, 1.9, 0.9], "center": [0, 0.95, 0], "colour": "#2f6fdf"},
            {"type": "HeroCharacter", "moveSpeed": 0},
            {"type": "HealthAndStaminaPlus"},
            *components,
        ],
        "children": children,
    }


def enemy_hand(name, width):
    """The component and child that put an enemy kind's sword into its hand."""
    hand = {"name": "Hand", "position": [width / 2 + 0.1, 0.9, 0.3]}
    component = {"type": "WeaponSpawnEnemy", "WeaponPrefab": f"Swords/{ENEMY_SWORDS[name]}",
                 "WeaponHandler": "Hand"}
    return component, hand


# --- Shop icons (content/sprites/<name>.png, 64 x 64) ----------------------------

ICON_BACK = (58, 62, 72, 255)
ICON_EDGE = (150, 156, 170, 255)


def rgba(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5)) + (255,)


def backing():
    return [(rounded(0.02, 0.02, 0.98, 0.98, 0.14), ICON_EDGE), (rounded(0.06, 0.06, 0.94, 0.94, 0.12), ICON_BACK)]


def sword_icon(i):
    _, (width, length), blade, guard, *_ = SWORDS[i]
    tip = 0.18 + (1.6 - length) * 0.25  # longer blades reach further up
    half = 0.03 + width * 0.18
    return backing() + [
        (bar(0.3, 0.7, 1 - tip, tip, half), rgba(blade)),
        (bar(0.2, 0.6, 0.4, 0.8, 0.045), rgba(guard)),
        (bar(0.3, 0.7, 0.18, 0.82, 0.035), rgba(guard)),
    ]


def shield_icon(i):
    _, (height, width), face, boss, *_ = SHIELDS[i]
    h, w = min(0.8, height * 0.55), min(0.8, width * 0.75)
    return backing() + [
        (rounded(0.5 - w / 2, 0.5 - h / 2, 0.5 + w / 2, 0.5 + h / 2, 0.12), rgba(face)),
        (circle(0.5, 0.5, 0.1), rgba(boss)),
    ]


def mixed_icon(icon):
    red, green, glass = (214, 48, 48, 255), (96, 200, 90, 255), (210, 230, 240, 255)
    if icon == "potion":
        return backing() + [(area(0.43, 0.2, 0.57, 0.42), glass), (circle(0.5, 0.6, 0.22), red)]
    if icon == "health_bonus":
        return backing() + [(area(0.42, 0.22, 0.58, 0.78), red), (area(0.22, 0.42, 0.78, 0.58), red)]
    return backing() + [(triangle((0.58, 0.15), (0.3, 0.58), (0.52, 0.58)), green),
                        (triangle((0.48, 0.42), (0.7, 0.42), (0.42, 0.85)), green)]


def armor_icon(prefix, size, colour):
    c = rgba(colour)
    if prefix == "helm":
        r = 0.22 + size[1] * 0.2
        return backing() + [(lambda x, y: circle(0.5, 0.58, r)(x, y) and y < 0.58, c),
                            (area(0.5 - r, 0.56, 0.5 + r, 0.66), c)]
    if prefix == "oarm":
        return backing() + [(rounded(0.2, 0.3, 0.8, 0.5 + size[1], 0.15), c)]
    return backing() + [(rounded(0.35, 0.18, 0.65, 0.82, 0.06), c),
                        (area(0.35, 0.45, 0.65, 0.5), ICON_BACK)]


def write_icons():
    SPRITES.mkdir(parents=True, exist_ok=True)
    pictures = {f"sword_{i}": sword_icon(i) for i in range(len(SWORDS))}
    pictures.update({f"shield_{i}": shield_icon(i) for i in range(len(SHIELDS))})
    pictures.update({icon: mixed_icon(icon) for _, icon, _ in MIXED})
    for _, prefix, pieces in ARMOR_KINDS:
        for j, piece in enumerate(pieces):
            size, colour = piece[6]
            pictures[f"{prefix}_{j}"] = armor_icon(prefix, size, colour)
    for name, layers in pictures.items():
        (SPRITES / f"{name}.png").write_bytes(draw((64, 64), layers))


def write(path, body):
    target = ROOT / (path + ".json")
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_text(dumps(body))


def main():
    for i in range(len(SWORDS)):
        write(f"Swords/{i}", sword(i))
    for i in range(len(SHIELDS)):
        write(f"Shields/{i}", shield(i))
    for i in range(len(MIXED)):
        write(f"Mixed/{i}", mixed(i))
    write("Armor/GameManager", game_manager())
    write("Heroes/ShopHero", shop_hero())
    write_icons()
    print(f"wrote the equipment under {ROOT}")


if __name__ == "__main__":
    main()
