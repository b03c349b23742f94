/*
 * Keeps the laid-out state of all canvases and feeds input to the controls. Layout flattens the
 * active object trees into one list of nodes in drawing order, parents before children, which
 * drawing, name lookup and hit testing all read after bringing it up to date. Changes only set
 * flags; the next reader pays for the layout, in full or just for the moved subtrees. Pointer
 * events and key presses are collected as they arrive and take effect in begin_frame, which the
 * world runs as an input system.
 */
#include "platform/ui/ui.hpp"

#include <algorithm>

#include "platform/engine/world.hpp"

namespace gb {

Ui::Ui(World& world) : world_(world) {
    // The callback keeps this pointer, so the Ui must stay at its address for as long as the world
    // may run its input systems.
    world.add_input_system([this](World&) { begin_frame(); });
}

// --- Screen ------------------------------------------------------------------------

void Ui::set_screen_size(const Vec2& pixels) {
    // A size of zero or below is ignored and the last usable one stays.
    if (pixels == screen_ || pixels.x <= 0 || pixels.y <= 0) return;
    screen_ = pixels;
    dirty_ = true;
}

Vec2 Ui::canvas_to_screen(const Vec2& p) {
    layout();
    if (canvases_.empty()) return p;
    // The layout above has sorted the canvases, so front() is the first in drawing order and its
    // scale is the one used.
    const float scale = canvases_.front()->scale_for(screen_);
    return {p.x * scale, p.y * scale};
}

void Ui::add_canvas(Canvas& canvas) {
    // Adding the same canvas twice would lay out its tree twice.
    if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end())
        canvases_.push_back(&canvas);
    dirty_ = true;
}

void Ui::remove_canvas(Canvas& canvas) {
    std::erase(canvases_, &canvas);
    dirty_ = true;
}

// --- Layout --------------------------------------------------------------------------

void Ui::layout() {
    // dirty_ demands a full layout; rect_changed_ alone first tries relayout_moved(), which
    // returns false when the old nodes can no longer be relied on.
    if (!dirty_ && !rect_changed_) return;
    if (dirty_ || !relayout_moved()) full_layout();
    // Cleared after either path: the entries are indices into nodes_, which a full layout has just
    // rebuilt.
    moved_.clear();
    rect_changed_ = false;
}

void Ui::rect_changed(const RectTransform& rect) {
    if (dirty_) return;  // a full layout comes anyway
    rect_changed_ = true;
    // The index may be left over from an earlier layout, or be the initial largest value, so it
    // counts only if that node still points back to this rectangle.
    const std::size_t at = rect.layout_node_;
    // A rectangle that is not laid out places nothing (a rectangle only
    // becomes laid out through changes that ask for a full layout), but the
    // layout still runs: what changed without a word since the last one
    // (a new parent, say) is then laid out in full.
    if (at < nodes_.size() && nodes_[at].rect == &rect) moved_.push_back(at);
}

// A snapshot of the canvas settings that layout depends on. full_layout saves one so that
// relayout_moved can notice direct writes to the public fields.
std::vector<Ui::CanvasState> Ui::canvas_states() const {
    std::vector<CanvasState> out;
    out.reserve(canvases_.size());
    for (const Canvas* c : canvases_) {
        out.push_back({c, c->active_and_enabled(), c->sortOrder, c->referenceResolution,
                       c->matchWidthOrHeight});
    }
    return out;
}

bool Ui::relayout_moved() {
    // Anything else a full layout reads may have changed without a word:
    // the tree (a new hierarchy version) and the canvases' own settings.
    if (layout_version_ != world_.hierarchy_version()) return false;
    if (laid_out_canvases_.size() != canvases_.size()) return false;
    // Compared position by position, since the snapshot was taken right after sorting; a different
    // order therefore also forces a full layout.
    for (std::size_t i = 0; i < canvases_.size(); ++i) {
        const Canvas* c = canvases_[i];
        const CanvasState now{c, c->active_and_enabled(), c->sortOrder, c->referenceResolution,
                              c->matchWidthOrHeight};
        if (!(now == laid_out_canvases_[i])) return false;
    }
    // In ascending order an ancestor comes before its descendants. With nodes 5, 2 and 7 moved and
    // the subtree of 2 ending at 6, the loop places 2 to 5, skips 5 and then places 7.
    std::sort(moved_.begin(), moved_.end());
    std::size_t done_until = 0;  // nodes before this are placed already
    for (const std::size_t first : moved_) {
        if (first < done_until) continue;  // inside a subtree placed just now
        const std::size_t end = nodes_[first].end;
        // Going upwards through the indices places each parent before its children, which read the
        // parent's new rectangle.
        for (std::size_t i = first; i < end; ++i) place_node(i);
        done_until = end;
    }
    return true;
}

// Repeats the placing done in lay_out_tree for a node that already exists; the two must compute
// the same rectangles.
void Ui::place_node(std::size_t index) {
    Node& node = nodes_[index];
    // A node without a parent node sits directly in the canvas, whose full area was saved in it as
    // whole.
    const Rect parent =
        node.parent == kNoNode ? node.whole : nodes_[node.parent].rect->canvas_rect_;
    const Rect here = node.rect->place_in(parent);
    const float scale = node.scale;
    node.rect->canvas_rect_ = here;
    node.rect->screen_rect_ = {here.x * scale, here.y * scale, here.width * scale,
                               here.height * scale};
}

void Ui::full_layout() {
    dirty_ = false;
    ++full_layouts_;
    nodes_.clear();
    hit_nodes_.clear();
    // Drawing order is list order, so sorting here decides which canvas ends up on top; equal sort
    // orders fall back to the object's serial.
    std::stable_sort(canvases_.begin(), canvases_.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
        return a->object().serial() < b->object().serial();
    });
    for (const Canvas* canvas : canvases_) {
        if (!canvas->active_and_enabled()) continue;
        const float scale = canvas->scale_for(screen_);
        // The canvas area is the screen in canvas units: at scale 2 a 3840x2160 screen is
        // 1920x1080. Only the children are laid out in it, so a RectTransform on the canvas object
        // itself gets no node.
        const Rect whole{0, 0, screen_.x / scale, screen_.y / scale};
        for (Object* child : canvas->object().children())
            lay_out_tree(*child, whole, *canvas, scale, kNoNode, whole);
    }
    // Runs after the trees are complete, so the indices are final. Receivers are listed whether or
    // not they are interactable, because that flag can change without a new layout; receiver_at
    // checks it each time.
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const Node& n = nodes_[i];
        n.rect->layout_node_ = i;
        if (n.receiver || n.image) hit_nodes_.push_back(i);
    }
    // What relayout_moved compares against: a later difference in version or canvas state means
    // these nodes may be stale.
    layout_version_ = world_.hierarchy_version();
    laid_out_canvases_ = canvas_states();
}

const Ui::Parts& Ui::parts_of(const Object& object) {
    // The cache holds raw pointers to objects and components, so it is dropped as a whole when the
    // hierarchy version changes.
    if (parts_version_ != world_.hierarchy_version()) {
        parts_.clear();
        parts_version_ = world_.hierarchy_version();
    }
    auto [it, fresh] = parts_.try_emplace(&object);
    Parts& parts = it->second;
    if (!fresh) return parts;
    // For each kind the first component in the object's order wins, and later ones of that kind
    // are ignored.
    for (const auto& c : object.components()) {
        Component* component = c.get();
        if (dynamic_cast<Canvas*>(component)) parts.canvas = true;
        if (!parts.rect) parts.rect = dynamic_cast<RectTransform*>(component);
        if (!parts.receiver) parts.receiver = dynamic_cast<PointerReceiver*>(component);
        if (!parts.image) parts.image = dynamic_cast<Image*>(component);
        if (!parts.text) parts.text = dynamic_cast<ScreenText*>(component);
    }
    return parts;
}

// Walks the tree in preorder, so a subtree takes up one unbroken run of nodes_. That is what lets
// relayout_moved place a subtree as a simple index range.
void Ui::lay_out_tree(Object& object, const Rect& parent, const Canvas& canvas, float scale,
                      std::size_t parent_node, const Rect& whole) {
    if (!object.active_in_hierarchy() || object.removed()) return;
    const Parts& parts = parts_of(object);
    if (parts.canvas) return;  // a canvas of its own: laid out by itself
    Node node{&object, parts.rect, &canvas, scale, parts.receiver, parts.image, parts.text,
              parent_node, 0, whole};
    Rect here = parent;
    std::size_t below = parent_node;
    // An object without an enabled rectangle gets no node, so its own image, text or control is
    // left out, but its children are still laid out in the rectangle passed down.
    if (node.rect && node.rect->active_and_enabled()) {
        here = node.rect->place_in(parent);
        node.rect->canvas_rect_ = here;
        node.rect->screen_rect_ = {here.x * scale, here.y * scale, here.width * scale,
                                   here.height * scale};
        below = nodes_.size();
        nodes_.push_back(node);
    }
    for (Object* child : object.children())
        lay_out_tree(*child, here, canvas, scale, below, whole);
    // below differs from parent_node only if a node was added here. Its end is one past its last
    // descendant: node 3 with two descendants gets end 6.
    if (below != parent_node) nodes_[below].end = nodes_.size();
}

std::vector<UiDrawItem> Ui::draw_list() {
    layout();
    std::vector<UiDrawItem> items;
    for (const Node& n : nodes_) {
        // Within one object the image goes in before the text, so the text lies on top of it.
        if (n.image && n.image->active_and_enabled()) {
            UiDrawItem item;
            item.kind = UiDrawItem::Kind::Image;
            item.object = n.object;
            item.rect = n.rect->screen_rect();
            item.color = n.image->color;
            item.sprite = n.image->sprite;
            items.push_back(item);
        }
        if (n.text && n.text->shown()) {
            UiDrawItem item;
            item.kind = UiDrawItem::Kind::Text;
            item.object = n.object;
            item.rect = n.rect->screen_rect();
            item.color = n.text->color;
            item.text = n.text->text();
            // Font sizes are in canvas units, while the item is in screen pixels like its
            // rectangle.
            item.font_size = n.text->fontSize * n.scale;
            item.alignment = n.text->alignment;
            items.push_back(item);
        }
    }
    return items;
}

// Finds only objects that are laid out, so hidden ones are missed; with duplicate names the first
// in drawing order is returned.
Object* Ui::control_named(std::string_view name) {
    layout();
    for (const Node& n : nodes_) {
        if (n.object->name() == name) return n.object;
    }
    return nullptr;
}

// --- Pointers ----------------------------------------------------------------------

void Ui::pointer_down(std::int32_t id, const Vec2& p) {
    // Only queued: the control hears about it in the next begin_frame.
    queue_.push_back({QueuedPointer::Kind::Down, id, p});
}

void Ui::pointer_move(std::int32_t id, const Vec2& p) {
    queue_.push_back({QueuedPointer::Kind::Move, id, p});
}

void Ui::pointer_up(std::int32_t id, const Vec2& p) {
    queue_.push_back({QueuedPointer::Kind::Up, id, p});
}

PointerReceiver* Ui::receiver_at(const Vec2& p) {
    layout();
    // Backwards through the drawing order, so the top-most candidate is tested first.
    for (auto i = hit_nodes_.rbegin(); i != hit_nodes_.rend(); ++i) {
        const Node& n = nodes_[*i];
        if (!n.rect->screen_rect_.contains(p)) continue;
        // Tested before the image of the same object, so a button with a blocking picture still
        // gets its own pointers.
        if (n.receiver && n.receiver->interactable && n.receiver->active_and_enabled())
            return n.receiver;
        // A control that does not take pointers lets them through; a blocking picture does not.
        if (n.image && n.image->blocksPointer && n.image->active_and_enabled()) return nullptr;
    }
    return nullptr;
}

// Expects a real receiver; null would match the first node that has none.
const Ui::Node* Ui::node_of(const PointerReceiver* receiver) const {
    for (const Node& n : nodes_) {
        if (n.receiver == receiver) return &n;
    }
    return nullptr;
}

PointerEvent Ui::event_for(const QueuedPointer& event, const PointerReceiver* receiver) const {
    PointerEvent out;
    out.id = event.id;
    out.position = event.position;
    const Node* n = node_of(receiver);
    // A receiver without a node gets scale 1, which leaves its canvas position equal to the screen
    // position.
    const float scale = n ? n->scale : 1.0f;
    out.canvas_position = {event.position.x / scale, event.position.y / scale};
    return out;
}

void Ui::route(const QueuedPointer& event) {
    auto it = pointers_.find(event.id);
    PointerReceiver* held = nullptr;
    if (it != pointers_.end()) {
        // A receiver that is gone or switched off since the press counts as not held. The cast
        // holds because Down stores nothing but PointerReceivers here.
        if (auto c = it->second.receiver.get(); c && c->active_and_enabled())
            held = static_cast<PointerReceiver*>(c);
    }
    switch (event.kind) {
        case QueuedPointer::Kind::Down: {
            if (it != pointers_.end()) {
                // Down again without an up: the old press is called off.
                if (held) {
                    held->holders_ = std::max(0, held->holders_ - 1);
                    world_.guarded(held, "pointer cancel", [&] { held->pointer_cancel(); });
                }
                pointers_.erase(it);
            }
            PointerReceiver* target = receiver_at(event.position);
            // The entry is made even when nothing was hit, so this pointer's moves reach nobody
            // until it goes down again.
            Pointer& pointer = pointers_[event.id];
            if (!target) return;
            pointer.receiver = target->ref();
            ++target->holders_;
            // Built after receiver_at has refreshed the layout, so the scale comes from current
            // nodes.
            const PointerEvent e = event_for(event, target);
            world_.guarded(target, "pointer down", [&] { target->pointer_down(e); });
            break;
        }
        case QueuedPointer::Kind::Move: {
            if (!held) return;
            const PointerEvent e = event_for(event, held);
            world_.guarded(held, "pointer drag", [&] { held->pointer_drag(e); });
            break;
        }
        case QueuedPointer::Kind::Up: {
            if (it == pointers_.end()) return;
            // Removed before the callback runs; held was read from the entry earlier and is still
            // usable.
            pointers_.erase(it);
            if (!held) return;
            held->holders_ = std::max(0, held->holders_ - 1);
            // Hit-tests afresh, so over is false as well when something else now covers the
            // control.
            const bool over = receiver_at(event.position) == held;
            const PointerEvent e = event_for(event, held);
            world_.guarded(held, "pointer up", [&] { held->pointer_up(e, over); });
            break;
        }
    }
}

void Ui::begin_frame() {
    for (auto& [code, k] : keys_) {
        const bool before = k.held;
        // A press and release between two frames still shows for one frame.
        k.held = k.written || k.went_down;
        k.down = k.went_down;
        k.up = before && !k.held;
        k.went_down = false;
    }
    if (queue_.empty()) return;
    // Handlers may queue further pointers while these run; those land in the emptied queue and
    // wait for the next frame.
    const std::vector<QueuedPointer> events = std::move(queue_);
    queue_.clear();
    // Each event sees the screen as the ones before it left it.
    for (const QueuedPointer& event : events) route(event);
}

// --- Keys, cursor, quitting, addresses ------------------------------------------------

void Ui::press_key(std::int32_t code) {
    Key& k = keys_[code];
    if (!k.written) k.went_down = true;  // a key held down (auto-repeat) goes down once
    k.written = true;
}

// Only the raw state changes; held and up follow in begin_frame.
void Ui::release_key(std::int32_t code) {
    keys_[code].written = false;
}

// Answers from the state fixed at the start of the frame, and looking up an unknown key adds no
// entry.
bool Ui::key(std::int32_t code) const {
    auto it = keys_.find(code);
    return it != keys_.end() && it->second.held;
}

bool Ui::key_down(std::int32_t code) const {
    auto it = keys_.find(code);
    return it != keys_.end() && it->second.down;
}

bool Ui::key_up(std::int32_t code) const {
    auto it = keys_.find(code);
    return it != keys_.end() && it->second.up;
}

void Ui::set_cursor_visible(bool visible) {
    if (visible == cursor_visible_) return;
    cursor_visible_ = visible;
    world_.emit_event("cursor", visible ? "shown" : "hidden");
}

void Ui::request_quit() {
    // Further requests change nothing and emit no second event.
    if (!quit_requested_) world_.emit_event("quit", "requested");
    quit_requested_ = true;
}

void Ui::open_address(const std::string& address) {
    // The address is recorded and announced before the opener runs, so both happen even when no
    // opener is set.
    opened_.push_back(address);
    world_.emit_event("link", "opened " + address);
    if (opener_) opener_(address);
}

}  // namespace gb
