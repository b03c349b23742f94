"""Building blocks for screen content: rectangles, pictures, texts, buttons,
scrollbars and the calls controls make. Coordinates are canvas units of a
1920 x 1080 canvas, y down; see src/platform/ui/ui.hpp for the fields."""

PANEL_COLOUR = "#181a20eb"
BUTTON_COLOUR = "#ffffff"
TEXT_COLOUR = "#f0f0f0"


def rect(x=0, y=0, w=100, h=100, anchor=(0.5, 0.5), pivot=(0.5, 0.5)):
    """A rectangle of size w x h whose pivot sits (x, y) from the anchor point."""
    return {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor),
            "pivot": list(pivot), "anchoredPosition": [x, y], "sizeDelta": [w, h]}


def stretch(margin=0):
    """A rectangle covering its parent, less a margin on every side."""
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
            "anchoredPosition": [0, 0], "sizeDelta": [-2 * margin, -2 * margin]}


def image(sprite=None, colour="#ffffff", blocks=False):
    out = {"type": "Image", "color": colour}
    if sprite:
        out["sprite"] = sprite
    if blocks:
        out["blocksPointer"] = True
    return out


def text(value, size=40, align="Center", colour=TEXT_COLOUR):
    return {"type": "ScreenText", "text": value, "fontSize": size, "alignment": align, "color": colour}


def call(target, operation, text_arg=None, int_arg=None, float_arg=None, value=False, component=None):
    out = {"target": target, "operation": operation}
    if component:
        out["component"] = component
    if text_arg is not None:
        out.update(argument="text", text=text_arg)
    elif int_arg is not None:
        out.update(argument="int", int=int_arg)
    elif float_arg is not None:
        out.update(argument="float", float=float_arg)
    elif value:
        out["argument"] = "value"
    return out


def show(path):
    return call(path, "Show")


def hide(path):
    return call(path, "Hide")


def label(name, value, x, y, w=600, h=80, size=48, anchor=(0.5, 0.5), align="Center"):
    return {"name": name, "components": [rect(x, y, w, h, anchor), text(value, size, align)]}


def button(name, caption, calls, x, y, w=520, h=110, anchor=(0.5, 0.5), interactable=True,
           sprite="button", size=44, children=()):
    return {"name": name, "components": [
        rect(x, y, w, h, anchor),
        image(sprite if interactable else "button_disabled"),
        text(caption, size, colour=TEXT_COLOUR if interactable else "#9a9a9a"),
        {"type": "Button", "interactable": interactable, "onClick": list(calls)},
    ], "children": list(children)}


def scrollbar(name, x, y, calls, w=900, h=60, extra=()):
    return {"name": name, "components": [
        rect(x, y, w, h),
        image("scroll_track"),
        {"type": "Scrollbar", "value": 1, "size": 0.1, "direction": "LeftToRight", "onValueChanged": list(calls)},
        *extra,
    ]}


def panel(name, children, active=True, sprite="panel", margin=0, blocks=True):
    """A panel covering the canvas (less a margin); it stops pointers to what lies below."""
    return {"name": name, "active": active, "components": [
        stretch(margin), image(sprite, blocks=blocks), {"type": "Panel"}], "children": list(children)}


def canvas(name, children, sort=0):
    return {"name": name, "components": [
        {"type": "Canvas", "referenceResolution": [1920, 1080], "matchWidthOrHeight": 0.5, "sortOrder": sort}],
        "children": list(children)}
