#pragma once
// Fields that content files may set, listed once per component type:
//
//   void WallSpawner::fields(FieldVisitor& v) {
//       field(v, "cellNumber", cellNumber);
//       field(v, "Wallposition", Wallposition);
//   }
//
// A visitor walks them: the content reader sets them from JSON, checking
// kinds and reporting unknown names; other visitors may write them out.
// Records (structs with their own fields()), arrays, enumerations (with a
// member table found by enum_members()), object and component references and
// template references are all fields.

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/math.hpp"
#include "platform/engine/object.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/template_ref.hpp"

namespace gb {

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    // Moves to a member of the current record or an element of the current
    // array; false when the visitor has nothing there (the field keeps its value).
    virtual bool enter(std::string_view name) = 0;
    virtual bool enter(std::size_t index) = 0;
    virtual void leave() = 0;

    virtual void begin_record() = 0;
    virtual void end_record() = 0;
    // The number of elements the current array is to have.
    virtual std::size_t array_size(std::size_t current) = 0;

    virtual void value(bool& v) = 0;
    virtual void value(std::int32_t& v) = 0;
    virtual void value(float& v) = 0;
    virtual void value(std::string& v) = 0;
    virtual void value(Vec2& v) = 0;
    virtual void value(Vec3& v) = 0;
    virtual void value(Quat& v) = 0;
    virtual void value(Color& v) = 0;
    virtual void enum_value(std::int32_t& raw, std::span<const std::string_view> members) = 0;

    // The object a reference field names; nullptr for an empty reference
    // (and while a file is only being checked).
    virtual Object* object_reference() = 0;
    virtual void template_reference(TemplateRef& ref) = 0;
    // A text naming a sprite (a picture under the content's sprites/); a
    // reader checks that it exists.
    virtual void sprite_name(std::string& name) { value(name); }

    // The current field is unusable: ends the visit with an error naming it.
    [[noreturn]] virtual void fail(std::string_view problem) = 0;
};

template <class T>
concept FieldRecord = requires(T record, FieldVisitor& visitor) {
    record.fields(visitor);
};

template <class E>
concept FieldEnum = std::is_enum_v<E> && requires(E e) {
    { enum_members(e) } -> std::convertible_to<std::span<const std::string_view>>;
};

inline void visit_value(FieldVisitor& v, bool& x) {
    v.value(x);
}
inline void visit_value(FieldVisitor& v, std::int32_t& x) {
    v.value(x);
}
inline void visit_value(FieldVisitor& v, float& x) {
    v.value(x);
}
inline void visit_value(FieldVisitor& v, std::string& x) {
    v.value(x);
}
inline void visit_value(FieldVisitor& v, Vec2& x) {
    v.value(x);
}
inline void visit_value(FieldVisitor& v, Vec3& x) {
    v.value(x);
}
inline void visit_value(FieldVisitor& v, Quat& x) {
    v.value(x);
}
inline void visit_value(FieldVisitor& v, Color& x) {
    v.value(x);
}
inline void visit_value(FieldVisitor& v, TemplateRef& x) {
    v.template_reference(x);
}

template <FieldEnum E>
void visit_value(FieldVisitor& v, E& x) {
    auto raw = static_cast<std::int32_t>(x);
    v.enum_value(raw, enum_members(x));
    x = static_cast<E>(raw);
}

template <FieldRecord R>
void visit_value(FieldVisitor& v, R& record) {
    v.begin_record();
    record.fields(v);
    v.end_record();
}

template <class T>
void visit_value(FieldVisitor& v, std::vector<T>& items) {
    const std::size_t n = v.array_size(items.size());
    items.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!v.enter(i)) continue;
        visit_value(v, items[i]);
        v.leave();
    }
}

// A reference to an object, or to a component of the named object.
template <class T>
void visit_value(FieldVisitor& v, Ref<T>& ref) {
    Object* target = v.object_reference();
    if (!target) {
        ref.reset();
        return;
    }
    if constexpr (std::is_same_v<T, Object>) {
        ref = target->ref();
    } else {
        T* component = target->get_component<T>();
        if (!component) v.fail("object '" + target->path() + "' has no such component");
        ref = component->template ref_as<T>();
    }
}

// Visits one named member of the current record.
template <class T>
void field(FieldVisitor& v, std::string_view name, T& value) {
    if (!v.enter(name)) return;
    visit_value(v, value);
    v.leave();
}

// Visits a count or size that content controls (how many waves, say): a value
// beyond `max` is refused with the field named, so a file cannot make the game
// allocate or loop without bound.
inline void count_field(FieldVisitor& v, std::string_view name, std::int32_t& value,
                        std::int32_t max) {
    if (!v.enter(name)) return;
    visit_value(v, value);
    if (value > max) {
        v.fail("is " + std::to_string(value) + "; at most " + std::to_string(max) +
               " is allowed");
    }
    v.leave();
}

}  // namespace gb
