#!/usr/bin/env python3
"""Writes the Shop scene (content/scenes/Shop.json): a canvas with the score,
the potion count, a rewarded-video button and the way back to the menu; a
row of tabs; one panel per kind of goods (swords, shields, items, helms,
upper arms, lower arms) and the shield offers panel. Every panel shows one
item with its icon, name, price and stats, a buy or a select control, and a
row of item buttons whose images the highlight row paints.

The hero model stands beside the panels wearing what is chosen, so its
holders load and save the bought values; the object tagged "Inventory"
links the screens to it.

Run make_equipment.py first: the item lists place its models and records.
"""
import pathlib

from content_json import dumps
from make_level_ui import escape_panel
import make_equipment as eq

CONTENT = pathlib.Path(__file__).resolve().parent.parent / "content"
MENU_SCENE = "MainMenu"  # the main menu the back button returns to
MENU = "ShopMenu"  # the object with the scene changes and the escape-key menu

CANVAS = "ShopCanvas"
PANELS = f"{CANVAS}/Panels"
PANEL_SIZE = (1240, 860)
TEXT_COLOUR = [0.93, 0.93, 0.95, 1]
SOFT_COLOUR = [0.75, 0.78, 0.85, 1]


# --- Building blocks --------------------------------------------------------

def rect(x, y, w, h):
    """A rectangle with its top-left corner at (x, y) of its parent."""
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
            "anchoredPosition": [x, y], "sizeDelta": [w, h]}


def node(name, box, components=(), children=(), active=True):
    entry = {"name": name, "components": [rect(*box), *components]}
    if children:
        entry["children"] = list(children)
    if not active:
        entry["active"] = False
    return entry


def label(name, box, text="", size=32, align="Left", colour=TEXT_COLOUR):
    return node(name, box, [{"type": "ScreenText", "text": text, "fontSize": size, "alignment": align,
                             "color": colour}])


def image(name, box, colour=(1, 1, 1, 1), sprite=None):
    settings = {"type": "Image", "color": list(colour)}
    if sprite:
        settings["sprite"] = sprite
    return node(name, box, [settings])


def call(target, operation, argument=None):
    c = {"target": target, "operation": operation}
    if isinstance(argument, int):
        c.update({"argument": "int", "int": argument})
    elif isinstance(argument, str):
        c.update({"argument": "text", "text": argument})
    return c


def button(name, box, text, calls, sprite="button", extra=(), size=34):
    w, h = box[2], box[3]
    return node(name, box, [{"type": "Image", "sprite": sprite},
                            {"type": "Button", "onClick": calls}, *extra],
                [label("Label", (0, 0, w, h), text, size=size, align="Center")])


def icon_button(name, box, sprite, calls):
    """An item of a row: its icon is the image the highlight row paints."""
    return node(name, box, [{"type": "Image", "sprite": sprite}, {"type": "Button", "onClick": calls}])


# --- Panels -----------------------------------------------------------------

def details(prefix):
    """The item view shared by every panel: icon, name, price, stats, description."""
    return [
        image("Icon", (20, 150, 220, 220), sprite=None),
        label("Name", (270, 150, 940, 60), size=46),
        label("Price", (270, 215, 600, 48), size=36, colour=[1, 0.86, 0.35, 1]),
        label("Damage", (270, 265, 600, 44), size=32),
        label("Stamina", (270, 310, 600, 44), size=32),
        label("Defense", (270, 355, 600, 44), size=32),
        label("Description", (20, 400, 1200, 90), size=30, colour=SOFT_COLOUR),
    ]


def controls(prefix, buy_calls, select_calls):
    """The buy and the select control share one place: the panel shows one of them."""
    return [button(f"{prefix}Buy", (20, 510, 320, 96), "Buy", buy_calls),
            button(f"{prefix}Select", (20, 510, 320, 96), "Select", select_calls)]


def item_row(prefix, panel_path, sprites, calls_for, kind):
    """The row of item buttons and the highlight that marks the saved choice."""
    count = len(sprites)
    step = min(120, (PANEL_SIZE[0] - 40) // count)
    side = step - 10
    buttons = [icon_button(f"{prefix}Item{i}", (i * step, 0, side, side), sprites[i], calls_for(i))
               for i in range(count)]
    highlight = []
    if kind:
        highlight = [{"type": "SelectedButton", "myWeaponTyp": kind,
                      "Buttons": [f"{panel_path}/Row/{prefix}Item{i}" for i in range(count)]}]
    return node("Row", (20, 20, PANEL_SIZE[0] - 40, side), highlight, buttons)


def panel_fields(path):
    return {"itemIconButton": f"{path}/Icon", "WeaponName": f"{path}/Name", "cost": f"{path}/Price",
            "damagetext": f"{path}/Damage", "staminaCost": f"{path}/Stamina", "defense": f"{path}/Defense",
            "description": f"{path}/Description"}


def panel(name, components, children, active):
    return node(name, (20, 200, *PANEL_SIZE),
                [{"type": "Panel"}, {"type": "Image", "sprite": "panel"}, *components], children, active)


def weapon_panel(name, prefix, kind, folder, count, aktiv, select_int, safe, spawn, active):
    path = f"{PANELS}/{name}"
    shop = {"type": "WeaponButton", "myWeaponTyp": kind, **panel_fields(path),
            "BayButton": f"{path}/{prefix}Buy", "SelectButton": f"{path}/{prefix}Select",
            "WeaponPrefab": [f"Items/{folder}/{i}" for i in range(count)],
            "HowMutchWeapons": len(eq.SWORDS), "HowMutchShields": len(eq.SHIELDS),
            "FindPlayerScript": "Inventory", "SelectedButtonScript": f"{path}/Row"}
    sprites = [f"{prefix.lower()}_{i}" for i in range(count)]
    row = item_row(prefix, path, sprites,
                   lambda i: [call(path, "SelectTooltip", i), call("Inventory", select_int, i)], kind)
    buy = [call(path, aktiv), call(path, "Bay")]
    select = [call("Inventory", safe), call("Inventory", spawn), call(f"{path}/Row", "ColorSeletedButton")]
    return panel(name, [shop], [row, *details(prefix), *controls(prefix, buy, select)], active)


def mixed_panel():
    name, prefix = "ItemPanel", "Mixed"
    path = f"{PANELS}/{name}"
    shop = {"type": "WeaponButton", "myWeaponTyp": "Mixed", **panel_fields(path),
            "BayButton": f"{path}/{prefix}Buy", "SelectButton": f"{path}/{prefix}Select",
            "WeaponPrefab": [f"Items/Mixed/{i}" for i in range(len(eq.MIXED))], "selectionIndex": 0}
    texts = {"type": "HealthStaminaText", "HealthText": f"{path}/HealthScore",
             "StaminaText": f"{path}/StaminaScore"}
    sprites = [icon for _, icon, _ in eq.MIXED]
    row = item_row(prefix, path, sprites, lambda i: [call(path, "SelectTooltip", i)], None)
    maxima = [
        label("HealthLabel", (700, 520, 300, 44), "Max health", size=32, colour=SOFT_COLOUR),
        label("StaminaLabel", (700, 570, 300, 44), "Max stamina", size=32, colour=SOFT_COLOUR),
        # Found by name when a bonus is bought, so they are there while the panel is shown.
        label("HealthScore", (1000, 520, 200, 44), size=32),
        label("StaminaScore", (1000, 570, 200, 44), size=32),
    ]
    buy = [call(path, "Bay")]
    return panel(name, [shop, texts], [row, *details(prefix), *controls(prefix, buy, []), *maxima], False)


def armor_panel(name, prefix, kind, pieces):
    path = f"{PANELS}/{name}"
    shop = {"type": "WeaponButton", "myWeaponTyp": kind, **panel_fields(path),
            "BayButton": f"{path}/{prefix}Buy", "SelectButton": f"{path}/{prefix}Select",
            "FindPlayerScript": "Inventory", "SelectedButtonScript": f"{path}/Row"}
    sprites = [f"{prefix.lower()}_{j}" for j in range(len(pieces))]
    row = item_row(prefix, path, sprites, lambda j: [call(path, "SelectArmor", j)], kind)
    buy = [call(path, "BayArmor")]
    select = [call(path, "SelectArmorInventory")]
    return panel(name, [shop], [row, *details(prefix), *controls(prefix, buy, select)], False)


# The shield offers: their own price table, read from the stored shield
# prices, and the reset table written when progress is wiped.
OFFER_RESET_PRICES = [0, 200, 500, 800, 1100, 1400, 1700]


def offers_panel():
    name, prefix = "OfferPanel", "Offer"
    path = f"{PANELS}/{name}"
    shop = {"type": "TooltipShield", "quality": "Rare", **panel_fields(path),
            "qualityText": f"{path}/Quality", "BayButton": f"{path}/{prefix}Buy",
            "SelectButton": f"{path}/{prefix}Select",
            "WeaponPrefab": [f"Items/Shields/{i}" for i in range(len(eq.SHIELDS))],
            "WeaponCost": [0] * len(eq.SHIELDS), "WeaponCost2": OFFER_RESET_PRICES}
    sprites = [f"shield_{i}" for i in range(len(eq.SHIELDS))]
    row = item_row(prefix, path, sprites,
                   lambda i: [call(path, "SelectTooltip", i), call("Inventory", "SelectShieldInt", i)],
                   "Shield")
    buy = [call(path, "Bay")]
    select = [call("Inventory", "SafeShieldNumber"), call("Inventory", "ShieldSpawnFunktion"),
              call(f"{path}/Row", "ColorSeletedButton")]
    upkeep = [
        label("Quality", (900, 215, 320, 48), size=36, align="Right"),
        button("MonyeButton", (760, 740, 220, 80), "+500 (test)", [call(path, "Monye")], size=28),
        button("SaveRestartButton", (1000, 740, 220, 80), "Reset all", [call(path, "SaveRestart")], size=28),
    ]
    return panel(name, [shop], [row, *details(prefix), *controls(prefix, buy, select), *upkeep], False)


PANEL_NAMES = ["SwordPanel", "ShieldPanel", "ItemPanel", "HelmPanel", "OArmPanel", "UArmPanel", "OfferPanel"]
TABS = [("SwordTab", "Swords", "SwordPanel", []), ("ShieldTab", "Shields", "ShieldPanel", []),
        ("ItemTab", "Items", "ItemPanel", [call(f"{PANELS}/ItemPanel", "TextEnable")]),
        ("HelmTab", "Helms", "HelmPanel", [call(f"{PANELS}/HelmPanel", "SelectArmorTyp", 0)]),
        ("OArmTab", "Upper arms", "OArmPanel", [call(f"{PANELS}/OArmPanel", "SelectArmorTyp", 1)]),
        ("UArmTab", "Lower arms", "UArmPanel", [call(f"{PANELS}/UArmPanel", "SelectArmorTyp", 2)]),
        ("OfferTab", "Offers", "OfferPanel", [])]


def tabs():
    width = 1240 // len(TABS)
    out = []
    for i, (name, text, shown, extra) in enumerate(TABS):
        calls = [call(f"{PANELS}/{p}", "Hide") for p in PANEL_NAMES if p != shown]
        calls += [call(f"{PANELS}/{shown}", "Show"), *extra]
        out.append(button(name, (20 + i * width, 110, width - 8, 76), text, calls, size=30))
    return out


def top_bar():
    return [
        label("Title", (30, 20, 300, 70), "Shop", size=60),
        label("ScoreLabel", (360, 28, 150, 56), "Score", size=36, colour=SOFT_COLOUR),
        node("ScoreText", (500, 28, 220, 56), [{"type": "ScreenText", "fontSize": 44, "alignment": "Left",
                                                 "color": [1, 0.86, 0.35, 1]},
                                                {"type": "ScoreManager"}]),
        label("PotionLabel", (740, 28, 160, 56), "Potions", size=36, colour=SOFT_COLOUR),
        node("Potions", (900, 28, 100, 56), [{"type": "ScreenText", "fontSize": 44, "alignment": "Left"},
                                             {"type": "HealthUse", "text": f"{CANVAS}/Potions"}]),
        button("VideoButton", (1040, 20, 300, 76), "Video +50", [call(f"{CANVAS}/VideoButton", "ScorePlus")],
               extra=[{"type": "PlusScore"}], size=30),
        button("BackButton", (1640, 20, 250, 76), "Back", [call(MENU, "LevelName", MENU_SCENE)], size=32),
    ]


def items():
    """The item records the panels list: the models themselves, out of sight."""
    groups = []
    for folder, count in (("Swords", len(eq.SWORDS)), ("Shields", len(eq.SHIELDS)), ("Mixed", len(eq.MIXED))):
        groups.append({"name": folder,
                       "children": [{"template": f"{folder}/{i}", "name": str(i)} for i in range(count)]})
    return {"name": "Items", "active": False, "children": groups}


def scene():
    canvas = {"name": CANVAS, "components": [{"type": "Canvas", "referenceResolution": [1920, 1080],
                                              "matchWidthOrHeight": 0.5}],
              "children": [*top_bar(), *tabs(),
                           {"name": "Panels", "components": [rect(0, 0, 1920, 1080)], "children": [
                               weapon_panel("SwordPanel", "Sword", "Sword", "Swords", len(eq.SWORDS),
                                            "WeaponAktiv", "SelectSwordInt", "SafeSwordNumber",
                                            "WeaponSpawnFunktion", True),
                               weapon_panel("ShieldPanel", "Shield", "Shield", "Shields", len(eq.SHIELDS),
                                            "ShieldAktiv", "SelectShieldInt", "SafeShieldNumber",
                                            "ShieldSpawnFunktion", False),
                               mixed_panel(),
                               armor_panel("HelmPanel", "Helm", "Helm", eq.HELMS),
                               armor_panel("OArmPanel", "OArm", "OArm", eq.UPPER_ARMS),
                               armor_panel("UArmPanel", "UArm", "UArm", eq.LOWER_ARMS),
                               offers_panel(),
                           ]},
                           escape_panel(MENU)]}
    return {"objects": [
        {"template": "Armor/GameManager"},
        # The ads, ready before the video button is first pressed (kept across scenes after).
        {"name": "[GameManager]", "components": [{"type": "AdManager"}, {"type": "ADS"}, {"type": "AdsExample"}]},
        {"name": "Inventory", "tag": "Inventory",
         "components": [{"type": "SelectButton"}, {"type": "FindPlayerScript"}]},
        items(),
        {"template": "Heroes/ShopHero", "name": "ShopHero", "position": [0, 0, 0], "rotation": [0, 200, 0]},
        {"name": "Camera", "position": [-1.2, 1.6, -4.2], "rotation": [8, 20, 0]},
        canvas,
        {"name": MENU, "components": [{"type": "GUI_Settings", "MenuPanel": f"{CANVAS}/EscapeMenu"}]},
    ]}


if __name__ == "__main__":
    (CONTENT / "scenes/Shop.json").write_text(dumps(scene()))
    print("wrote scenes/Shop.json")
