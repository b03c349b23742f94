#pragma once
// The screen layer: canvases, rectangles, controls, pointer routing, keys,
// the cursor, quitting and opening addresses. Headless first: tests and the
// autopilot drive it with pointer events exactly as a finger would, and the
// front ends only draw what it holds and feed events in.
//
// Content (components, fields as named in content files):
//   Canvas         referenceResolution [w, h], matchWidthOrHeight 0..1, sortOrder
//   RectTransform  anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta ([x, y] each;
//                  y runs DOWN, (0, 0) is the parent's top-left corner)
//   Image          color, sprite (a name), blocksPointer
//   ScreenText     text, fontSize, alignment ("TopLeft" ... "Center" ... "BottomRight"), color
//   Button         interactable, onClick [calls]
//   Scrollbar      value 0..1, size 0..1, direction ("LeftToRight", "RightToLeft",
//                  "BottomToTop", "TopToBottom"), interactable, onValueChanged [calls]
//   Panel          marks an object shown and hidden by activating it
// A call is {"target": <object path>, "operation": <name>, "argument": "none" | "text" |
// "int" | "float" | "value", "text"/"int"/"float": <value>} (controls.hpp); the
// operation is one a component registered (Component::register_*operation).
//
// Using it from code:
//   Ui& ui = world.service<Ui>();
//   ui.pointer_down(id, {x, y}); ui.pointer_move(id, {x, y}); ui.pointer_up(id, {x, y});
//       screen pixels; queued and routed in the input step of the next frame
//       to the top-most interactable control under the point (draw order:
//       canvases by sortOrder, then tree order; later is on top). A control
//       keeps the pointer until it goes up; a Button is pressed when the same
//       pointer goes down and up on it. Several pointer ids at once are fine.
//   ui.press_key(kKeyEscape) / release_key: keys, taken in at the next frame;
//       key(code) held, key_down(code) went down since the last frame.
//   ui.set_cursor_visible / cursor_visible, request_quit / quit_requested,
//   ui.open_address(address): told to the timeline and handed to the opener
//       the front end installed (native: xdg-open, see open_address.hpp).
//   ui.set_screen_size({w, h}): the real screen; headless it is 1920x1080.
//   ui.draw_list(): every visible image and text in draw order with its
//       rectangle in screen pixels, for front ends to draw.
//   ui.control_named(name) / canvas_to_screen(p): to aim a pointer at a control.
//
// Timeline events: "button" (pressed), "scrollbar" (new value), "panel"
// (shown, hidden), "link" (opened), "quit", "cursor".

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/math.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/screen_text.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/controls.hpp"

namespace gb {

class World;
class Object;

// Key codes: printable keys are their ASCII code ('a' for A), plus these.
inline constexpr std::int32_t kKeyBackspace = 8;
inline constexpr std::int32_t kKeyTab = 9;
inline constexpr std::int32_t kKeyReturn = 13;
inline constexpr std::int32_t kKeyEscape = 27;
inline constexpr std::int32_t kKeySpace = 32;
inline constexpr std::int32_t kKeyLeft = 1001;
inline constexpr std::int32_t kKeyRight = 1002;
inline constexpr std::int32_t kKeyUp = 1003;
inline constexpr std::int32_t kKeyDown = 1004;
inline constexpr std::int32_t kKeyShift = 1005;

// One thing to draw, in draw order.
struct UiDrawItem {
    enum class Kind { Image, Text } kind = Kind::Image;
    const Object* object = nullptr;
    Rect rect;  // screen pixels
    Color color;
    std::string_view sprite;  // images; empty: a plain box
    std::string_view text;    // texts
    float font_size = 0;      // texts, screen pixels
    TextAlignment alignment = TextAlignment::Center;
};

class Ui {
public:
    explicit Ui(World& world);
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;

    // --- Screen ---------------------------------------------------------------
    void set_screen_size(const Vec2& pixels);
    const Vec2& screen_size() const { return screen_; }
    // A point of the first canvas (in draw order) in screen pixels.
    Vec2 canvas_to_screen(const Vec2& canvas_point);

    // --- Pointers --------------------------------------------------------------
    void pointer_down(std::int32_t id, const Vec2& screen_position);
    void pointer_move(std::int32_t id, const Vec2& screen_position);
    void pointer_up(std::int32_t id, const Vec2& screen_position);
    // Routes what was queued; runs in the frame's input step.
    void begin_frame();
    // The control a pointer down at that point would reach (nullptr: none).
    PointerReceiver* receiver_at(const Vec2& screen_position);
    bool pointer_is_down(std::int32_t id) const { return pointers_.count(id) != 0; }

    // --- Keys, cursor, quitting, addresses ------------------------------------
    void press_key(std::int32_t code);
    void release_key(std::int32_t code);
    bool key(std::int32_t code) const;
    bool key_down(std::int32_t code) const;
    bool key_up(std::int32_t code) const;

    bool cursor_visible() const { return cursor_visible_; }
    void set_cursor_visible(bool visible);

    void request_quit();
    bool quit_requested() const { return quit_requested_; }

    using AddressOpener = std::function<void(const std::string& address)>;
    // Installed by a front end; headless nothing is opened.
    void set_address_opener(AddressOpener opener) { opener_ = std::move(opener); }
    void open_address(const std::string& address);
    const std::vector<std::string>& opened_addresses() const { return opened_; }

    // --- Layout and drawing ---------------------------------------------------
    // Lays out every canvas when something changed since the last layout.
    // When only rectangles moved (RectTransform setters), only they and the
    // rectangles below them are placed again, with the same results.
    void layout();
    void mark_dirty() { dirty_ = true; }
    // A rectangle's own fields changed: it and its subtree need placing again.
    void rect_changed(const RectTransform& rect);
    std::vector<UiDrawItem> draw_list();
    // The first live control object named `name` (RectTransform under a canvas).
    Object* control_named(std::string_view name);
    std::size_t node_count() {
        layout();
        return nodes_.size();
    }
    // How many times every canvas was laid out from scratch (tests, benchmarks).
    std::size_t full_layouts() const { return full_layouts_; }

private:
    friend class Canvas;
    struct Node {
        Object* object;
        RectTransform* rect;
        const Canvas* canvas;
        float scale;
        PointerReceiver* receiver;
        Image* image;
        ScreenText* text;
        // Where it was placed: the nearest node above it (npos: the canvas
        // itself, `whole`), and one past its last node below (draw order is
        // depth first, so a subtree's nodes follow each other).
        std::size_t parent = kNoNode;
        std::size_t end = 0;
        Rect whole;
    };
    static constexpr std::size_t kNoNode = static_cast<std::size_t>(-1);
    // What a full layout read from a canvas; a change forces a full layout.
    struct CanvasState {
        const Canvas* canvas;
        bool shown;
        std::int32_t sort_order;
        Vec2 reference;
        float match;
        friend bool operator==(const CanvasState&, const CanvasState&) = default;
    };
    struct Pointer {
        Ref<Component> receiver;
    };
    struct QueuedPointer {
        enum class Kind { Down, Move, Up } kind;
        std::int32_t id;
        Vec2 position;
    };
    struct Key {
        bool written = false;    // as the writer left it
        bool went_down = false;  // pressed since the last frame
        bool held = false, down = false, up = false;  // this frame
    };

    void add_canvas(Canvas& canvas);
    void remove_canvas(Canvas& canvas);
    void full_layout();
    // Places the moved rectangles again; false when a full layout is needed.
    bool relayout_moved();
    void place_node(std::size_t index);
    std::vector<CanvasState> canvas_states() const;
    void lay_out_tree(Object& object, const Rect& parent, const Canvas& canvas, float scale,
                      std::size_t parent_node, const Rect& whole);
    // What layout looks for on an object (the first of each kind), kept
    // until the world's hierarchy version changes: layout runs in every
    // frame a control moves, and finding them takes a cast per component.
    struct Parts {
        bool canvas = false;
        RectTransform* rect = nullptr;
        PointerReceiver* receiver = nullptr;
        Image* image = nullptr;
        ScreenText* text = nullptr;
    };
    const Parts& parts_of(const Object& object);
    void route(const QueuedPointer& event);
    PointerEvent event_for(const QueuedPointer& event, const PointerReceiver* receiver) const;
    const Node* node_of(const PointerReceiver* receiver) const;

    World& world_;
    Vec2 screen_{1920, 1080};
    bool dirty_ = true;
    std::vector<Canvas*> canvases_;
    std::vector<Node> nodes_;     // draw order
    std::vector<std::size_t> hit_nodes_;  // nodes that take or block pointers, draw order
    std::vector<std::size_t> moved_;      // nodes whose rectangle changed since the layout
    bool rect_changed_ = false;           // some rectangle changed, laid out or not
    std::uint64_t layout_version_ = 0;    // the hierarchy version of the last full layout
    std::vector<CanvasState> laid_out_canvases_;
    std::size_t full_layouts_ = 0;
    std::unordered_map<const Object*, Parts> parts_;
    std::uint64_t parts_version_ = 0;
    std::vector<QueuedPointer> queue_;
    std::map<std::int32_t, Pointer> pointers_;
    std::map<std::int32_t, Key> keys_;
    bool cursor_visible_ = true;
    bool quit_requested_ = false;
    AddressOpener opener_;
    std::vector<std::string> opened_;
};

}  // namespace gb
