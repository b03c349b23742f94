#pragma once
// Canvases and rectangles: where each control of a screen sits.
//
// Coordinates: x to the right, y DOWN, origin at the top-left corner, both in
// canvas units (the canvas's reference resolution, 1920x1080 by default) and
// in screen pixels. Anchors and pivots use the same axes: (0, 0) is the
// top-left corner of the parent, (1, 1) its bottom-right corner.

#include <cstddef>
#include <cstdint>

#include "platform/engine/component.hpp"
#include "platform/engine/math.hpp"

namespace gb {

// An axis-aligned rectangle: top-left corner and size.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool contains(const Vec2& p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The root of a screen. Every object below it with a RectTransform is laid
// out in its reference resolution, scaled to the real screen: the scale is
// the width ratio (matchWidthOrHeight 0), the height ratio (1) or a
// logarithmic blend of both in between. Canvases draw in sortOrder, then in
// creation order; a later one lies on top.
class Canvas : public Component {
    GB_COMPONENT(Canvas)
public:
    Vec2 referenceResolution{1920, 1080};
    float matchWidthOrHeight = 0.5f;
    std::int32_t sortOrder = 0;

    void fields(FieldVisitor& v) override;
    void on_enable() override;
    void on_disable() override;

    // Screen pixels per canvas unit for a screen of that size.
    float scale_for(const Vec2& screen) const;
};

// A rectangle relative to the nearest ancestor rectangle (or the canvas):
// the anchors are fractions of the parent; anchoredPosition moves the pivot
// away from its anchor point; sizeDelta is added to the span of the anchors
// (the plain size when both anchors are equal).
class RectTransform : public Component {
    GB_COMPONENT(RectTransform)
public:
    void fields(FieldVisitor& v) override;
    void on_enable() override;
    void on_disable() override;

    const Vec2& anchor_min() const { return anchorMin; }
    const Vec2& anchor_max() const { return anchorMax; }
    const Vec2& pivot() const { return pivot_; }
    const Vec2& anchored_position() const { return anchoredPosition; }
    const Vec2& size_delta() const { return sizeDelta; }
    void set_anchors(const Vec2& min, const Vec2& max);
    void set_pivot(const Vec2& pivot);
    void set_anchored_position(const Vec2& position);
    void set_size_delta(const Vec2& size);

    // The rectangle given the parent's rectangle (same units).
    Rect place_in(const Rect& parent) const;

    // Results of the last layout (Ui::layout): in canvas units and in screen pixels.
    const Rect& canvas_rect() const { return canvas_rect_; }
    const Rect& screen_rect() const { return screen_rect_; }

private:
    friend class Ui;
    void changed();

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    Rect canvas_rect_, screen_rect_;
    std::size_t layout_node_ = static_cast<std::size_t>(-1);  // its node in the last full layout
};

}  // namespace gb
