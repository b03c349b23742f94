#!/usr/bin/env python3
"""Writes the menu scenes content/scenes/MainMenu.json and World1..World3.json
and the link addresses content/links.json.

MainMenu: a main panel (play, settings, links, quit), a level panel (the three
worlds), a settings panel (three volume scrollbars saved under their own keys,
the frame rate cap) and a links panel. World<w>: a world panel (choose a level,
back to the menu) over a level panel of 24 entries; levels 2 to 24 carry a lock
picture "LockedLevel<l>" that covers the entry until the level is unlocked. An
entry whose level has no description under resources/ArealAndLevelmanager is
shown as not available and cannot be pressed. Rerun after adding levels."""
import json
import pathlib

from content_json import dumps
from make_level_ui import escape_panel
from ui_pieces import button, call, canvas, hide, image, label, panel, rect, scrollbar, show, text

CONTENT = pathlib.Path(__file__).resolve().parent.parent / "content"
DESCRIPTIONS = CONTENT / "resources/ArealAndLevelmanager"
WORLDS, LEVELS = 3, 24
FRAME_RATE = 30

# The seven external addresses (placeholders of this project's own).
STORE = "https://store.gridblade.example/apps/details?id="
LINKS = {
    "LinkToVelmora": "https://velmora.gridblade.example/",
    "LinkToMusicQuillfen": "https://music.gridblade.example/quillfen/services",
    "LinkToMusicDunraith": "https://music.gridblade.example/dunraith/",
    "LinkToGooglePlay": STORE + "example.gridblade.morvale",
    "LinkToTolvane": STORE + "example.gridblade.tolvane",
    "LinkToAshcrest": STORE + "example.gridblade.ashcrest",
    "LinkToMorvale2": STORE + "example.gridblade.morvale2",
}
LINK_CAPTIONS = {
    "LinkToVelmora": "Velmora", "LinkToMusicQuillfen": "Music: Quillfen", "LinkToMusicDunraith": "Music: Dunraith",
    "LinkToGooglePlay": "Morvale", "LinkToTolvane": "Tolvane", "LinkToAshcrest": "Ashcrest",
    "LinkToMorvale2": "Morvale 2",
}
# Volume scrollbars: name, caption, SoundVolume operation, saved key.
VOLUMES = [("EffectsVolume", "Effects", "ActionLvl", "EffectsVolume"),
           ("StepsVolume", "Steps", "FootLvl", "StepsVolume"),
           ("MusicVolume", "Music", "SoundLvl", "MusicVolume")]

MENU = "Menu"  # the object holding the menu's components

# A wide phone's canvas (19.5:9) is about 980 units high against 1080 on a
# 16:9 screen, and the panel's rim takes some 45 of them at either edge:
# everything on a panel stays within 420 of the middle.
BUTTON_H = 100
BACK_Y = 360


def level_available(world, level):
    return (DESCRIPTIONS / f"Level{world}.{level}.json").is_file()


def main_menu():
    main = panel("MainPanel", [
        label("Title", "gridblade", 0, -320, w=1200, h=150, size=110),
        button("PlayButton", "Play", [hide("Canvas/MainPanel"), show("Canvas/LevelPanel")], 0, -170, h=BUTTON_H),
        button("SettingsButton", "Settings", [hide("Canvas/MainPanel"), show("Canvas/SettingsPanel")], 0, -50,
               h=BUTTON_H),
        button("LinksButton", "Links", [hide("Canvas/MainPanel"), show("Canvas/LinksPanel")], 0, 70, h=BUTTON_H),
        button("QuitButton", "Quit", [call(MENU, "CloseApp")], 0, 190, h=BUTTON_H),
        # The shop (tools/make_shop.py) has its own way back here.
        button("ShopButton", "Shop", [call(MENU, "LevelName", text_arg="Shop")], 0, 310, h=BUTTON_H),
    ])
    levels = panel("LevelPanel", [
        label("LevelTitle", "Choose a world", 0, -330, w=1200, h=140, size=80),
        *[button(f"World{w}Button", f"World {w}", [call(MENU, "LevelName", text_arg=f"World{w}")], 0, -150 + 130 * w,
                 h=BUTTON_H)
          for w in range(1, WORLDS + 1)],
        button("LevelBackButton", "Back", [call(MENU, "ExitBoolInactive"), hide("Canvas/LevelPanel"),
                                           show("Canvas/MainPanel")], 0, BACK_Y, w=360, h=BUTTON_H),
    ], active=False)
    settings_children = [label("SettingsTitle", "Settings", 0, -350, w=1200, h=110, size=80)]
    for i, (name, caption, operation, key) in enumerate(VOLUMES):
        y = -230 + 150 * i
        settings_children.append(label(f"{name}Label", caption, -620, y, w=300, h=80, size=44, align="Right"))
        settings_children.append(scrollbar(name, 100, y, [
            call(MENU, operation, value=True),
            call(f"Canvas/SettingsPanel/{name}", "VolumeControl", value=True),
        ], extra=[{"type": "ScrollbarSavePosition", "scrollbar": f"Canvas/SettingsPanel/{name}", "SaveName": key}]))
    settings_children += [
        label("FrameRateLabel", f"Frame rate cap: {FRAME_RATE} per second", 0, 210, w=1200, h=80, size=44),
        button("SettingsBackButton", "Back", [hide("Canvas/SettingsPanel"), show("Canvas/MainPanel")], 0, BACK_Y,
               w=360, h=BUTTON_H),
    ]
    # Active in the file: its scrollbars start with the scene and restore the
    # saved volumes; the escape-key handler, which starts after them, hides it.
    settings = panel("SettingsPanel", settings_children)
    links = panel("LinksPanel", [
        label("LinksTitle", "Links", 0, -350, w=1200, h=110, size=80),
        *[button(f"{op}Button", LINK_CAPTIONS[op], [call(MENU, op)], -300 + 600 * (i % 2), -250 + 130 * (i // 2), w=540)
          for i, op in enumerate(LINKS)],
        button("LinksBackButton", "Back", [hide("Canvas/LinksPanel"), show("Canvas/MainPanel")], 0, BACK_Y, w=360,
               h=BUTTON_H),
    ], active=False)
    return {"objects": [
        {"name": "LockLevel", "components": [{"type": "LockLevel"}]},
        canvas("Canvas", [main, levels, settings, links]),
        {"name": MENU, "components": [
            {"type": "GUI_Settings", "MenuPanel": "Canvas/SettingsPanel"},
            {"type": "SoundVolume", "ActionMixer": "Effects", "FootMixer": "Effects", "SoundMixer": "Music"},
            {"type": "Links"},
            {"type": "LevelPanelenable", "MainMenuPanel": "Canvas/MainPanel", "LevelPanel": "Canvas/LevelPanel"},
            {"type": "TargetFrameRate", "target": FRAME_RATE},
        ]},
    ]}


def level_entry(world, level):
    """One entry of the level grid (6 x 4); levels after the first carry the lock picture."""
    column, row = (level - 1) % 6, (level - 1) // 6
    x, y = -625 + 250 * column, -250 + 160 * row
    available = level_available(world, level)
    lock = []
    if level > 1:
        lock = [{"name": f"LockedLevel{level}", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
             "anchoredPosition": [0, 0], "sizeDelta": [0, 0]},
            image("lock", colour="#ffffff", blocks=True)]}]
    calls = [call("World", "SelectNextLocklevel", text_arg=f"{world}.{level}"),
             call("World", "Selectlevel", text_arg=f"{world}.{level}")]
    return button(f"Level{level}Button", str(level) if available else f"{level} n/a", calls if available else [],
                  x, y, w=200, h=140, interactable=available, size=56 if available else 40, children=lock)


def world_scene(world):
    levels = panel("LevelPanel", [
        label("LevelTitle", f"World {world}", 0, -375, w=1200, h=80, size=70),
        *[level_entry(world, level) for level in range(1, LEVELS + 1)],
        button("LevelBackButton", "Back", [call("World", "LevelName", text_arg="MainMenu")], 0, BACK_Y, w=360,
               h=BUTTON_H),
    ])
    # Drawn over the level panel until the player chooses to pick a level.
    front = panel("WorldPanel", [
        label("WorldTitle", f"World {world}", 0, -300, w=1200, h=160, size=110),
        button("ChooseLevelButton", "Choose a level", [hide("Canvas/WorldPanel")], 0, -40),
        button("WorldBackButton", "Main menu", [call("World", "LevelName", text_arg="MainMenu")], 0, 120),
    ])
    return {"objects": [
        canvas("Canvas", [levels, front, escape_panel("World")]),
        {"name": "World", "components": [
            {"type": "LevelSelectScript"},
            {"type": "GUI_Settings", "MenuPanel": "Canvas/EscapeMenu"},
            {"type": "LevelPanelenable", "MainMenuPanel": "Canvas/WorldPanel", "LevelPanel": "Canvas/LevelPanel"},
            {"type": "TargetFrameRate", "target": FRAME_RATE},
        ]},
    ]}


if __name__ == "__main__":
    (CONTENT / "links.json").write_text(json.dumps(LINKS, indent=2) + "\n")
    (CONTENT / "scenes/MainMenu.json").write_text(dumps(main_menu()))
    for w in range(1, WORLDS + 1):
        (CONTENT / f"scenes/World{w}.json").write_text(dumps(world_scene(w)))
    print("wrote links.json, MainMenu and World1..World3")
