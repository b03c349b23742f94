#!/usr/bin/env python3
"""Writes the things a weapon can break and what they leave behind, under
content/resources/:

  Destructibles/Crate, Destructibles/Barrel      break after a few strikes
  Destructibles/CrateBroken, .../BarrelBroken    the pieces left for 5 s
  Effects/HitSparks                              the burst at each strike
  Items/Coin, Items/Potion                       pickups thrown out when one breaks
  Items/RandomDrop                               drops one item where it is placed

A destructible has a solid box (it blocks the way) and a slightly larger
trigger volume that the hero's weapon reaches during a swing.

props() gives the destructibles a random prop places beside itself, in cell
coordinates: the south east quarter, clear of the spawn points, the fences,
the doors and the prop itself.
"""
import pathlib

from content_json import dumps

ROOT = pathlib.Path(__file__).resolve().parent.parent / "content/resources"

ITEMS = ["Items/Coin", "Items/Coin", "Items/Potion", None]


def shape(size, colour, at=(0, 0, 0)):
    return {"type": "BoxShape", "size": list(size), "center": [at[0], at[1] + size[1] / 2, at[2]], "colour": colour}


def destructible(name, size, colour, hp, sounds, destruct_sound):
    reach = 0.3  # how far the trigger volume stands out of the solid box
    return {
        "name": name,
        "components": [
            shape(size, colour),
            {"type": "BoxVolume", "size": list(size), "center": [0, size[1] / 2, 0]},
            {"type": "BoxVolume", "trigger": True, "size": [size[0] + 2 * reach, size[1], size[2] + 2 * reach],
             "center": [0, size[1] / 2, 0]},
            {"type": "InstantiatePrefab", "SpawnAfterTrigger": True, "HP": hp, "damage": 25,
             "ObjectReplace": f"Destructibles/{name}Broken", "ParticleObject": "Effects/HitSparks",
             "ItemDropAfterDead": ITEMS, "ItemLifeTime": 10, "SoundHit": sounds,
             "SoundDestruct": destruct_sound},
        ],
    }


def broken(name, colour, pieces):
    return {"name": f"{name}Broken", "components": [{"type": "FadeOutAnim"}],
            "children": [{"name": f"Piece{i}", "position": list(at), "rotation": [0, yaw, 0],
                          "components": [shape(size, colour)]}
                         for i, (size, at, yaw) in enumerate(pieces)]}


def item(name, colour, coin, potion):
    return {
        "name": name,
        "components": [
            shape((0.5, 0.5, 0.5), colour),
            {"type": "SphereVolume", "trigger": True, "radius": 0.7, "center": [0, 0.3, 0]},
            {"type": "RigidBody", "mass": 1},
            {"type": "Pickup", "coin": coin, "potion": potion, "pickupSounds": ["pickup_1", "pickup_2"]},
        ],
    }


def props():
    """Entries a random prop template adds beside its own parts."""
    return [
        {"template": "Destructibles/Crate", "position": [6, 0, -5.5]},
        {"template": "Destructibles/Barrel", "position": [6.5, 0, -3.6], "rotation": [0, 30, 0]},
    ]


def write(path, body):
    target = ROOT / (path + ".json")
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_text(dumps(body))


def main():
    write("Destructibles/Crate", destructible("Crate", (1.2, 1.2, 1.2), "#a0703a", 100,
                                              ["crate_hit_1", "crate_hit_2"], "crate_break"))
    write("Destructibles/Barrel", destructible("Barrel", (0.9, 1.3, 0.9), "#6f4a2a", 50,
                                               ["barrel_hit_1"], "barrel_break"))
    write("Destructibles/CrateBroken", broken("Crate", "#a0703a", [
        ((1.2, 0.15, 0.3), (0, 0, -0.3), 10), ((1.0, 0.15, 0.3), (0.2, 0, 0.3), -25),
        ((0.3, 0.5, 0.3), (-0.5, 0, 0.2), 0)]))
    write("Destructibles/BarrelBroken", broken("Barrel", "#6f4a2a", [
        ((0.9, 0.2, 0.9), (0, 0, 0), 0), ((0.2, 0.6, 0.3), (0.5, 0, 0.1), 40)]))
    write("Effects/HitSparks", {"name": "HitSparks", "components": [
        shape((0.4, 0.4, 0.4), "#ffd24a", at=(0, 0.8, 0)), {"type": "FadeOutAnim"}]})
    write("Items/Coin", item("Coin", "#f2c12e", True, False))
    write("Items/Potion", item("Potion", "#d03a4a", False, True))
    write("Items/RandomDrop", {"name": "RandomDrop", "components": [
        {"type": "InstantiatePrefab", "SpawnByStart": True, "ItemDropAfterDead": ITEMS}]})
    print(f"wrote the destructibles and items under {ROOT}")


if __name__ == "__main__":
    main()
