#pragma once
// The objects that carry a component of one type, in creation order, with
// that component (the first one, as Object::get_component finds it). The
// list is kept until the world's hierarchy version changes (components
// attached or removed, trees built, objects destroyed), so a search made
// every frame walks a few entries instead of every object with casts.
// Activity, removal pending and the component's own state change without a
// new version: callers check those on each use.

#include <cstdint>
#include <vector>

#include "platform/engine/world.hpp"

namespace gb {

template <class T>
class ComponentIndex {
public:
    struct Entry {
        Object* object;
        T* component;
    };

    explicit ComponentIndex(const World& world) : world_(world) {}

    const std::vector<Entry>& entries() {
        if (version_ != world_.hierarchy_version()) {
            entries_.clear();
            for (Object* o : world_.objects()) {
                if (T* c = o->get_component<T>()) entries_.push_back({o, c});
            }
            version_ = world_.hierarchy_version();
        }
        return entries_;
    }

private:
    const World& world_;
    std::vector<Entry> entries_;
    std::uint64_t version_ = 0;  // the world's versions start at 1
};

}  // namespace gb
