/*
 * Buffers axis and button writes and publishes them once per frame, from an input system
 * registered with the world. Setters touch only the written side; begin_frame() carries it over to
 * what readers query. Registered virtual axes bypass that step: axis() asks them for their current
 * value.
 */
#include "platform/input/input.hpp"

#include <algorithm>

#include "platform/engine/world.hpp"

namespace gb {

Input::Input(World& world) : world_(world) {
    world.add_input_system([this](World&) { begin_frame(); });
}

void Input::set_axis(std::string_view name, float value) {
    written_axes_.insert_or_assign(std::string(name), std::clamp(value, -1.0f, 1.0f));
}

void Input::set_button(std::string_view name, bool held) {
    auto it = buttons_.find(name);
    if (it == buttons_.end()) it = buttons_.emplace(std::string(name), Button{}).first;
    it->second.written = held;
    // Kept apart from written, so a release before the next frame can't erase the press.
    if (held) it->second.pressed_between = true;
}

void Input::begin_frame() {
    axes_ = written_axes_;
    for (auto& [name, b] : buttons_) {
        // Saved before held is overwritten. For a button that was up, a press and release between
        // frames makes held true now and false next frame: one down, then one up.
        b.before = b.held;
        b.held = b.written || b.pressed_between;
        b.pressed_between = false;
    }
}

float Input::axis(std::string_view name) const {
    auto it = axes_.find(name);
    const float written = it == axes_.end() ? 0.0f : it->second;
    auto touch = virtual_axes_.find(name);
    if (touch == virtual_axes_.end()) return written;
    // Clamped after adding: 0.8 written plus 0.5 from touch reads as 1.
    return std::clamp(written + touch->second->GetValue(), -1.0f, 1.0f);
}

bool Input::AxisExists(std::string_view name) const {
    return virtual_axes_.find(name) != virtual_axes_.end();
}

void Input::UnRegisterVirtualAxis(std::string_view name) {
    auto it = virtual_axes_.find(name);
    if (it == virtual_axes_.end()) return;
    // Cleared before the erase, which may drop the last reference to the axis.
    it->second->registry_ = nullptr;
    virtual_axes_.erase(it);
}

void Input::RegisterVirtualAxis(const std::shared_ptr<VirtualAxis>& axis) {
    if (!axis) return;
    if (AxisExists(axis->name())) {
        ++refused_;
        world_.report(nullptr, "input",
                      "there is already a virtual axis named '" + axis->name() + "' registered");
        return;
    }
    axis->registry_ = this;
    virtual_axes_.emplace(axis->name(), axis);
}

void VirtualAxis::Remove() {
    // Null after unregistering, so a second call does nothing.
    if (registry_) registry_->UnRegisterVirtualAxis(name_);
}

bool Input::button(std::string_view name) const {
    auto it = buttons_.find(name);
    return it != buttons_.end() && it->second.held;
}

bool Input::button_down(std::string_view name) const {
    auto it = buttons_.find(name);
    return it != buttons_.end() && it->second.held && !it->second.before;
}

bool Input::button_up(std::string_view name) const {
    auto it = buttons_.find(name);
    return it != buttons_.end() && !it->second.held && it->second.before;
}

}  // namespace gb
