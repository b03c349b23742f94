#pragma once
// The base of every behaviour: hooks the world calls, calls by name, and
// the routines that belong to it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/engine/ref.hpp"

namespace gb {

class Object;
class World;
class FieldVisitor;
class Collider;

namespace detail {
struct RoutineCore;
}

// The argument of a message sent by name ("ShowText" carries a text).
using MessageArg = std::variant<std::monostate, std::int32_t, float, std::string>;

// Declares the name a component type is registered, reported and found under.
#define GB_COMPONENT(Type)                               \
public:                                                  \
    static constexpr std::string_view kTypeName = #Type; \
    std::string_view type_name() const override {        \
        return kTypeName;                                \
    }                                                    \
                                                         \
private:

class Component : public std::enable_shared_from_this<Component> {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    virtual std::string_view type_name() const = 0;
    // Lists the fields content files may set, by name (see fields.hpp).
    virtual void fields(FieldVisitor& /*visitor*/) {}

    Object& object() const { return *object_; }
    World& world() const;
    bool attached() const { return object_ != nullptr; }

    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    // Enabled and on an object that is active in the hierarchy: the hooks run.
    bool active_and_enabled() const;
    bool removed() const;

    Ref<Component> ref() { return Ref<Component>(shared_from_this()); }
    template <class T>
    Ref<T> ref_as() {
        return Ref<T>(std::static_pointer_cast<T>(shared_from_this()));
    }

    // Calls by name. The named operation must be registered (register_operation).
    void invoke(std::string_view name, float delay);
    void invoke_repeating(std::string_view name, float first_delay, float interval);
    void cancel_invoke(std::string_view name);
    void cancel_all_invokes();
    bool is_invoking(std::string_view name) const;
    // Runs a registered operation now (screen controls, author commands);
    // an unknown name, or an argument of another kind than the operation
    // takes, ends the step with an error.
    void call(std::string_view name);
    void call(std::string_view name, const MessageArg& argument);
    bool has_operation(std::string_view name) const;
    // The MessageArg alternative the named operation takes (0: no argument);
    // -1 when there is no such operation.
    int operation_argument(std::string_view name) const;

    // Handles a message sent by name; false when this component has no handler.
    bool receive(std::string_view message, const MessageArg& arg);

    // Hooks, called by the world. An override must not call the base version
    // of the three per-frame hooks or of on_trigger_enter: the base version
    // tells the world that the type has no such hook, so it stops calling it.
    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    // (Defined out of line: a walk then makes a plain virtual call instead of
    // first testing for the base version.)
    virtual void update();
    virtual void late_update();
    virtual void fixed_update();
    virtual void on_trigger_enter(Collider& other);
    // False once the base on_trigger_enter has run: the type has none.
    bool hears_trigger_entries() const { return (hook_state_ & kTriggerHook) == 0; }
    virtual void on_disable() {}
    virtual void on_destroy() {}

protected:
    // Operations called by name, without an argument or with one of a fixed kind.
    void register_operation(std::string name, std::function<void()> operation);
    void register_int_operation(std::string name, std::function<void(std::int32_t)> operation);
    void register_float_operation(std::string name, std::function<void(float)> operation);
    void register_text_operation(std::string name,
                                 std::function<void(const std::string&)> operation);
    void register_message(std::string name, std::function<void(const MessageArg&)> handler);

private:
    friend class World;
    friend class TreeBuilder;
    friend class Object;
    friend struct detail::RoutineCore;

    struct Operation {
        std::string name;
        std::size_t argument;  // the MessageArg alternative it takes (0: none)
        std::function<void(const MessageArg&)> run;
    };
    struct Handler {
        std::string name;
        std::function<void(const MessageArg&)> run;
    };

    // What few components have, made when first needed: a component is then
    // small enough that a hook walk reads little more than one cache line of it.
    struct Extras {
        std::vector<Operation> operations;
        std::vector<Handler> handlers;
        std::vector<std::weak_ptr<detail::RoutineCore>> routines;
    };
    Extras& extras();

    void stop_routines();

    // The per-frame hooks the type turned out not to have, and kDormant unless
    // on_enable has run and on_disable has not (live): one byte in which every
    // set bit is a reason to skip a hook, so a walk decides with one test.
    static constexpr std::uint8_t kFixedHook = 1, kUpdateHook = 2, kLateHook = 4, kDormant = 8;
    static constexpr std::uint8_t kTriggerHook = 16;  // on_trigger_enter
    bool live() const { return (hook_state_ & kDormant) == 0; }
    void set_live(bool live) {
        hook_state_ = static_cast<std::uint8_t>(live ? hook_state_ & ~kDormant
                                                     : hook_state_ | kDormant);
    }

    // The flags come last and take two bytes, so a derived type's first
    // 4-byte field fits in the padding after them: a component with one such
    // field and its counts then fill a 64-byte pooled block, one cache line.
    Object* object_ = nullptr;
    std::unique_ptr<Extras> extras_;
    std::uint8_t hook_state_ = kDormant;
    bool enabled_ : 1 = true;
    bool awoken_ : 1 = false;
    bool started_ : 1 = false;
    bool detached_ : 1 = false;  // removed from its object
};

}  // namespace gb
