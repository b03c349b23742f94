#!/usr/bin/env python3
"""What every level scene gets around the player's view: the camera's pivot
(kept on the hero, turned toward the nearest enemy) and the lock-on marker.

make_levels.py calls add_to_scene(objects) on each level scene's object list.
"""

CAMERA_TURN_SPEED = 1.0  # radians per second


def add_to_scene(objects):
    """Adds the pivot and the marker, and wires the follow camera to the pivot."""
    for entry in objects:
        for component in entry.get("components", []):
            if component.get("type") == "FollowCamera":
                component["pivot"] = "CameraPivot"
    objects.append({"name": "CameraPivot", "components": [
        {"type": "CameraRotate", "speed": CAMERA_TURN_SPEED}]})
    objects.append({"name": "LockOnMarker", "components": [{"type": "myLockOn"}], "children": [
        {"name": "Ring", "components": [{"type": "AutoRotator", "RotationSpeed": 90}]}]})
    return objects
