/*
 * Hands the autopilot's decisions to the game at once, through the world's input registry, and
 * creates that direct route only if no other has been installed.
 */
#include "app/autopilot_controls.hpp"

#include "app/autopilot.hpp"

#include "platform/engine/world.hpp"
#include "platform/input/input.hpp"

namespace gb::app {

// Created at the first call, so a replacement given to use_controls beforehand stays in place.
AutopilotControls& Autopilot::controls() {
    if (!controls_) controls_ = std::make_unique<DirectControls>(world_);
    return *controls_;
}

void DirectControls::steer(float horizontal, float vertical) {
    Input& input = world_.service<Input>();
    input.set_axis("Horizontal", horizontal);
    input.set_axis("Vertical", vertical);
}

void DirectControls::press(std::string_view button) {
    world_.service<Input>().press(button);
}

void DirectControls::release(std::string_view button) {
    world_.service<Input>().release(button);
}

bool DirectControls::held(std::string_view button) const {
    return world_.service<Input>().button(button);
}

void DirectControls::drink_potion() {
    Object* potions = world_.find("Potions");
    // With no such object, or one without the component, the call does nothing.
    if (Component* use = potions ? potions->get_component("HealthUse") : nullptr) use->call("UseHealth");
}

}  // namespace gb::app
