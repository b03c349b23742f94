#!/usr/bin/env python3
"""What every level scene gets around the player's view:

- the camera's pivot, kept on the hero and turned toward the nearest enemy
  (CameraRotate); the follow camera is wired to it;
- the touch HUD (when the screen layer is there, HUD_CONTROLS): the floating
  joystick over the left half of the screen, and on the right the attack,
  defend, roll and potion buttons in two control sets, "UIAttack" (shown
  while an enemy is near) and "UINonAttack" (otherwise);
- the lock-on marker (myLockOn, spinning with AutoRotator).

make_levels.py calls add_to_scene(objects) on each level scene's object list.
"""

CAMERA_TURN_SPEED = 1.0  # radians per second
HUD_CONTROLS = True     # the touch controls need the screen layer's components
HUD = "HUD"

# The virtual buttons the hero reads: attack, defend, roll.
ATTACK, DEFEND, ROLL = "RB", "LB", "B"


def rect(x, y, w, h, anchor):
    """A w x h rectangle whose centre sits (x, y) from its anchor point (y runs down)."""
    return {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor),
            "pivot": [0.5, 0.5], "anchoredPosition": [x, y], "sizeDelta": [w, h]}


def stretch(left, top, right, bottom):
    """A rectangle spanning the given fractions of its parent."""
    return {"type": "RectTransform", "anchorMin": [left, top], "anchorMax": [right, bottom], "pivot": [0.5, 0.5],
            "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}


def touch_button(name, caption, button, x, y, size, colour):
    """Holds a virtual button while a finger is on it."""
    return {"name": name, "components": [
        rect(x, y, size, size, (1, 1)),
        {"type": "Image", "color": colour, "sprite": "button"},
        {"type": "ScreenText", "text": caption, "fontSize": size * 0.28, "alignment": "Center", "color": "#ffffff"},
        {"type": "TouchButton", "buttonName": button},
    ]}


def potion_button(x, y):
    return {"name": "Potion", "components": [
        rect(x, y, 130, 130, (1, 1)),
        {"type": "Image", "color": "#c03040cc", "sprite": "button"},
        {"type": "ScreenText", "text": "Potion", "fontSize": 34, "alignment": "Center", "color": "#ffffff"},
        {"type": "Button", "onClick": [{"target": "Potions", "operation": "UseHealth"}]},
    ]}


def control_set(name, tag, attack_size):
    """One set of the right-hand buttons; the attack set has the larger attack button and the shield."""
    buttons = [touch_button("Attack", "Attack", ATTACK, -230, -230, attack_size, "#c85a28dd"),
               touch_button("Roll", "Roll", ROLL, -470, -130, 140, "#3a7ac8dd"),
               potion_button(-130, -500)]
    if tag == "UIAttack":
        buttons.append(touch_button("Defend", "Shield", DEFEND, -470, -340, 160, "#5a8a3add"))
    return {"name": name, "tag": tag, "components": [stretch(0.5, 0, 1, 1)], "children": buttons}


def joystick():
    """The floating stick: any touch on the left half centres it there."""
    return {"name": "Joystick", "components": [
        stretch(0, 0, 0.5, 1),
        {"type": "TouchJoystick", "MovementRange": 100, "axesToUse": "Both",
         "CursorTransform": f"{HUD}/Joystick/Knob", "BGTransform": f"{HUD}/Joystick/Ring"},
    ], "children": [
        {"name": "Ring", "components": [rect(300, 780, 240, 240, (0, 0)),
                                        {"type": "Image", "color": "#ffffff40"}]},
        {"name": "Knob", "components": [rect(300, 780, 110, 110, (0, 0)),
                                        {"type": "Image", "color": "#ffffffa0"}]},
    ]}


def lock_on_marker(on_screen):
    spinner = {"type": "AutoRotator", "RotationSpeed": 90}
    if not on_screen:
        return {"name": "LockOnMarker", "components": [{"type": "myLockOn"}],
                "children": [{"name": "Ring", "components": [spinner]}]}
    return {"name": "LockOnMarker", "components": [rect(0, 90, 90, 90, (0.5, 0)),
                                                   {"type": "Image", "color": "#ffd24a"},
                                                   {"type": "myLockOn"}, spinner]}


def hud():
    return {"name": HUD, "components": [
        {"type": "Canvas", "referenceResolution": [1920, 1080], "matchWidthOrHeight": 0.5, "sortOrder": 0}],
        "children": [joystick(),
                     control_set("AttackControls", "UIAttack", 260),
                     control_set("MoveControls", "UINonAttack", 200),
                     lock_on_marker(True)]}


def add_to_scene(objects):
    """Adds the pivot, the HUD and the marker, and wires the follow camera to the pivot."""
    for entry in objects:
        for component in entry.get("components", []):
            if component.get("type") == "FollowCamera":
                component["pivot"] = "CameraPivot"
    objects.append({"name": "CameraPivot", "components": [
        {"type": "CameraRotate", "speed": CAMERA_TURN_SPEED}]})
    objects.append(hud() if HUD_CONTROLS else lock_on_marker(False))
    return objects
