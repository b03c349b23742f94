#!/usr/bin/env python3
"""The screens of the level scenes, added to the scenes make_levels.py writes
(it calls write_all() when it is done; running this script again redoes it):
the exit menu panel "ExitMenuPanel" (shown by the exit, with the victory
button back to the world's select scene and a button to the next level), the
escape-key menu, and the object carrying the menu components and the frame
rate cap. Also the goal arrow the hero template carries (goal_arrow())."""
import json
import pathlib
import re

from content_json import dumps
from ui_pieces import button, call, canvas, label, panel

CONTENT = pathlib.Path(__file__).resolve().parent.parent / "content"
DESCRIPTIONS = CONTENT / "resources/ArealAndLevelmanager"
LEVELS_PER_WORLD = 24
FRAME_RATE = 30
MENU = "LevelMenu"
OWN_OBJECTS = {"ExitMenuPanel", "LevelCanvas", MENU}
LEVEL_NAME = re.compile(r"^Level([1-3])\.([1-9]\d?)$")


def escape_panel(menu, world=None):
    """The menu the escape key shows and hides; it does not pause the game."""
    buttons = [button("EscapeMainMenuButton", "Main menu", [call(menu, "LevelName", text_arg="MainMenu")], 0, -80)]
    if world:
        buttons.append(button("EscapeWorldButton", f"World {world}",
                              [call(menu, "LevelName", text_arg=f"World{world}")], 0, 60))
    buttons.append(button("EscapeQuitButton", "Quit", [call(menu, "CloseApp")], 0, 200))
    # The margin keeps the title on the panel on a phone's wider screen too.
    return panel("EscapeMenu", [label("EscapeTitle", "Menu", 0, -260, w=800, h=120, size=80), *buttons],
                 margin=150)


def exit_menu(world, level):
    """Shown by the exit: back to the world's level panel, or straight on to the next level."""
    back_to = f"World{world}" if world else "MainMenu"
    children = [
        label("ExitTitle", "Level complete", 0, -200, w=1000, h=140, size=90),
        button("VictoryButton", "Choose the next level", [call(MENU, "VictoryButton", text_arg=back_to)], 0, 0, w=700),
    ]
    if world and level < LEVELS_PER_WORLD and (DESCRIPTIONS / f"Level{world}.{level + 1}.json").is_file():
        following = f"{world}.{level + 1}"
        children.append(button("NextLevelButton", f"Level {following}", [
            call(MENU, "SelectNextLocklevel", text_arg=following),
            call(MENU, "Selectlevel", text_arg=following),
        ], 0, 150, w=700))
    # Active in the file: the exit finds it by name when it starts, and hides it.
    return panel("ExitMenuPanel", children, margin=150)


def level_objects(name, exits=1):
    """The objects this module adds to the scene of level `name` (None: the shared layout).

    Each exit's menu finds the first shown panel of that name when it starts
    and hides it, so a scene with several exits gets a panel for each."""
    match = LEVEL_NAME.match(name or "")
    world, level = (int(match.group(1)), int(match.group(2))) if match else (None, None)
    panels = [exit_menu(world, level) for _ in range(max(1, exits))]
    return [
        canvas("LevelCanvas", panels + [escape_panel(MENU, world)], sort=10),
        {"name": MENU, "components": [
            {"type": "GUI_Settings", "MenuPanel": "LevelCanvas/EscapeMenu"},
            {"type": "LevelSelectScript"},
            {"type": "TargetFrameRate", "target": FRAME_RATE},
        ]},
    ]


def add_to(scene, name):
    """The scene with this module's objects in place of any earlier ones."""
    objects = [o for o in scene["objects"] if o.get("name") not in OWN_OBJECTS]
    exits = sum(1 for o in objects for child in o.get("children", []) if child.get("name") == "ExitMenuTrigger")
    return {**scene, "objects": objects + level_objects(name, exits)}


def goal_arrow():
    """The arrow above the hero that points at the goal (tagged "ArrowTarget")."""
    return {"name": "GoalArrow", "position": [0, 2.6, 0], "components": [
        {"type": "BoxShape", "size": [0.25, 0.12, 1.2], "center": [0, 0, 0.3], "colour": "#e8c547"},
        {"type": "RotateTo"},
    ], "children": [{"name": "Tip", "position": [0, 0, 0.95], "components": [
        {"type": "BoxShape", "size": [0.5, 0.12, 0.3], "center": [0, 0, 0], "colour": "#e8c547"}]}]}


def write_all():
    for file in sorted((CONTENT / "scenes").glob("Level*.json")):
        name = file.stem if file.stem != "Level" else None
        scene = json.loads(file.read_text())
        file.write_text(dumps(add_to(scene, name)))


if __name__ == "__main__":
    write_all()
    print("added the level screens to every level scene")
