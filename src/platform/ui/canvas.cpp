/*
 * Places rectangles inside their parents and works out how many screen pixels one canvas unit
 * takes. Those two calculations store nothing; Ui runs them during layout and keeps the results.
 * The rest tells Ui that its last layout is out of date: enabling or disabling asks for a full
 * layout, while a setter on a rectangle reports just that rectangle, so a cheaper update can do.
 */
#include "platform/ui/canvas.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"
#include "platform/ui/ui.hpp"

namespace gb {

namespace {

void mark_dirty(const Component& c) {
    if (!c.attached()) return;
    if (auto* ui = c.world().find_service<Ui>()) ui->mark_dirty();
}

}  // namespace

void Canvas::fields(FieldVisitor& v) {
    field(v, "referenceResolution", referenceResolution);
    field(v, "matchWidthOrHeight", matchWidthOrHeight);
    field(v, "sortOrder", sortOrder);
}

void Canvas::on_enable() {
    world().service<Ui>().add_canvas(*this);
}

void Canvas::on_disable() {
    if (auto* ui = world().find_service<Ui>()) ui->remove_canvas(*this);
}

// With a reference of 1920x1080 and a screen of 3840x1080 the logarithms are 1 and 0; a match of
// 0.5 blends them to 0.5, and exp2 gives a scale of about 1.41.
float Canvas::scale_for(const Vec2& screen) const {
    // Sizes of zero or below have no usable logarithm. The fallback of 1 also gives callers a
    // scale they can divide by.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 ||
        screen.y <= 0)
        return 1;
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // A blend in log space: halfway between a 2x wider and a 2x taller screen is 1.
    const float by_width = std::log2(screen.x / referenceResolution.x);
    const float by_height = std::log2(screen.y / referenceResolution.y);
    return std::exp2(by_width + (by_height - by_width) * match);
}

void RectTransform::fields(FieldVisitor& v) {
    field(v, "anchorMin", anchorMin);
    field(v, "anchorMax", anchorMax);
    field(v, "pivot", pivot_);
    field(v, "anchoredPosition", anchoredPosition);
    field(v, "sizeDelta", sizeDelta);
}

void RectTransform::on_enable() {
    mark_dirty(*this);
}

void RectTransform::on_disable() {
    mark_dirty(*this);
}

void RectTransform::changed() {
    if (!attached()) return;
    if (auto* ui = world().find_service<Ui>()) ui->rect_changed(*this);
}

void RectTransform::set_anchors(const Vec2& min, const Vec2& max) {
    anchorMin = min;
    anchorMax = max;
    changed();
}

void RectTransform::set_pivot(const Vec2& pivot) {
    pivot_ = pivot;
    changed();
}

void RectTransform::set_anchored_position(const Vec2& position) {
    anchoredPosition = position;
    changed();
}

void RectTransform::set_size_delta(const Vec2& size) {
    sizeDelta = size;
    changed();
}

// The pivot point is found first, then the corner is set back from it by the pivot's share of the
// size. With the default fields in a 1920x1080 parent at the origin the span is 0, the pivot lands
// on (960, 540) and the result is {910, 490, 100, 100}.
Rect RectTransform::place_in(const Rect& parent) const {
    const float min_x = parent.x + anchorMin.x * parent.width;
    const float min_y = parent.y + anchorMin.y * parent.height;
    const float span_x = (anchorMax.x - anchorMin.x) * parent.width;
    const float span_y = (anchorMax.y - anchorMin.y) * parent.height;
    const float width = span_x + sizeDelta.x;
    const float height = span_y + sizeDelta.y;
    const float pivot_x = min_x + span_x * pivot_.x + anchoredPosition.x;
    const float pivot_y = min_y + span_y * pivot_.y + anchoredPosition.y;
    return {pivot_x - width * pivot_.x, pivot_y - height * pivot_.y, width, height};
}

}  // namespace gb
