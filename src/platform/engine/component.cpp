/*
 * Gives a component its calls by name, its switch and its link to the routines it owns. Operations
 * and message handlers are registered into a lazily made side table, which call() and receive()
 * later search by name. Delayed calls and the enabled state are passed on to the world, reached
 * through the owning object, so scheduling needs an attached component. The base hooks only mark
 * themselves as absent in a shared byte of flags.
 */
#include "platform/engine/component.hpp"

#include <algorithm>

#include "platform/engine/errors.hpp"
#include "platform/engine/object.hpp"
#include "platform/engine/routine.hpp"
#include "platform/engine/world.hpp"

namespace gb {

// A routine's core can outlive its component, so each surviving one has its owner pointer cleared
// here rather than left dangling.
Component::~Component() {
    if (!extras_) return;
    for (auto& weak : extras_->routines) {
        if (auto core = weak.lock()) core->owner = nullptr;
    }
}

// Only code that adds entries goes through here; lookups test extras_ themselves, so a search
// never allocates the table.
Component::Extras& Component::extras() {
    if (!extras_) extras_ = std::make_unique<Extras>();
    return *extras_;
}

// Reached only when the type has no override. An override that called this would set the bit too
// and lose its own later updates.
void Component::update() {
    hook_state_ |= kUpdateHook;
}

void Component::late_update() {
    hook_state_ |= kLateHook;
}

void Component::fixed_update() {
    hook_state_ |= kFixedHook;
}

void Component::on_trigger_enter(Collider&) {
    hook_state_ |= kTriggerHook;
}

World& Component::world() const {
    return object_->world();
}

// A component that was never attached counts as removed as well.
bool Component::removed() const {
    return detached_ || !object_ || object_->removed();
}

bool Component::active_and_enabled() const {
    return object_ && enabled_ && object_->active_in_hierarchy() && !object_->removed();
}

void Component::set_enabled(bool enabled) {
    if (enabled_ == enabled) return;
    // Stored before the world is told, so the refresh sees the new value; without an object, only
    // the flag changes.
    enabled_ = enabled;
    if (object_) world().refresh_component(*this);
}

void Component::register_operation(std::string name, std::function<void()> operation) {
    extras().operations.push_back(
        {std::move(name), 0, [op = std::move(operation)](const MessageArg&) { op(); }});
}

// The 1 is the index of std::int32_t in MessageArg. call() compares it with the index it was given
// before running the wrapper, so std::get cannot meet another alternative.
void Component::register_int_operation(std::string name,
                                       std::function<void(std::int32_t)> operation) {
    extras().operations.push_back({std::move(name), 1, [op = std::move(operation)](const MessageArg& a) {
                               op(std::get<std::int32_t>(a));
                           }});
}

void Component::register_float_operation(std::string name, std::function<void(float)> operation) {
    extras().operations.push_back({std::move(name), 2, [op = std::move(operation)](const MessageArg& a) {
                               op(std::get<float>(a));
                           }});
}

void Component::register_text_operation(std::string name,
                                        std::function<void(const std::string&)> operation) {
    extras().operations.push_back({std::move(name), 3, [op = std::move(operation)](const MessageArg& a) {
                               op(std::get<std::string>(a));
                           }});
}

void Component::register_message(std::string name, std::function<void(const MessageArg&)> handler) {
    extras().handlers.push_back({std::move(name), std::move(handler)});
}

bool Component::has_operation(std::string_view name) const {
    // Zero is a valid answer, an operation without argument, so only -1 means absent.
    return operation_argument(name) >= 0;
}

int Component::operation_argument(std::string_view name) const {
    if (!extras_) return -1;
    for (const auto& op : extras_->operations) {
        if (op.name == name) return static_cast<int>(op.argument);
    }
    return -1;
}

void Component::call(std::string_view name) {
    call(name, MessageArg{});
}

namespace {
const char* argument_kind_name(std::size_t index) {
    static constexpr const char* kNames[] = {"no argument", "an int", "a float", "a text"};
    return index < 4 ? kNames[index] : "an argument";
}
}  // namespace

void Component::call(std::string_view name, const MessageArg& argument) {
    static const std::vector<Operation> kNoOperations;
    for (const auto& op : extras_ ? extras_->operations : kNoOperations) {
        if (op.name != name) continue;
        // The first operation of that name decides: a float (index 2) given to an int operation
        // (1) throws, even if a later duplicate takes floats.
        if (op.argument != argument.index())
            throw StepError(std::string(type_name()) + "." + std::string(name) + " takes " +
                            argument_kind_name(op.argument) + ", was given " +
                            argument_kind_name(argument.index()));
        // A copy: the operation may change this component's table of operations.
        const auto run = op.run;
        run(argument);
        // Leaving at once also matters because the operation may have grown the table, which would
        // invalidate the loop's iterators.
        return;
    }
    throw StepError(std::string(type_name()) + " has no operation named '" + std::string(name) +
                    "'");
}

// Unlike call(), this runs every handler registered under the name, in order of registration, and
// an unmatched message is no error.
bool Component::receive(std::string_view message, const MessageArg& arg) {
    bool handled = false;
    if (!extras_) return false;
    for (const auto& handler : extras_->handlers) {
        if (handler.name == message) {
            handler.run(arg);
            handled = true;
        }
    }
    return handled;
}

void Component::invoke(std::string_view name, float delay) {
    world().schedule_call(*this, name, delay, 0, false);
}

void Component::invoke_repeating(std::string_view name, float first_delay, float interval) {
    world().schedule_call(*this, name, first_delay, interval, true);
}

void Component::cancel_invoke(std::string_view name) {
    world().cancel_calls(*this, name, false);
}

void Component::cancel_all_invokes() {
    // The name is left empty; the true flag asks for all calls.
    world().cancel_calls(*this, {}, true);
}

bool Component::is_invoking(std::string_view name) const {
    return object_ && world().has_call(*this, name);
}

void Component::stop_routines() {
    if (!extras_) return;
    auto& routines = extras_->routines;
    for (auto& weak : routines) {
        if (auto core = weak.lock()) {
            if (core->executing) {
                // A routine in the middle of running is only asked to stop; one that is not
                // running drops its wait immediately.
                core->stop_requested = true;
            } else {
                core->drop_wait();
            }
        }
    }
    // Done after the loop, when no locked pointer is held any more, so cores released by it are
    // already expired and leave the list.
    std::erase_if(routines, [](const auto& weak) { return weak.expired(); });
}

}  // namespace gb
