#pragma once
// A parameterless event of the ad controller. It holds two kinds of
// listeners: calls set up in content (an operation, by name, on an object of
// the same file), which stay for the component's life, and callbacks added
// while the game runs, which remove_all_listeners() drops.
//
// In a content file the event is a list of calls:
//   "finished": [ { "target": "Menu/Sounds", "operation": "PlayReward" } ]

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/fields.hpp"
#include "platform/engine/object.hpp"
#include "platform/engine/ref.hpp"

namespace gb {

struct AdEventCall {
    Ref<Object> target;
    std::string operation;

    void fields(FieldVisitor& v) {
        field(v, "target", target);
        field(v, "operation", operation);
    }
};

class AdEvent {
public:
    // Set up in content; kept by remove_all_listeners().
    std::vector<AdEventCall> calls;

    void add_listener(std::function<void()> listener);
    // Drops the callbacks added at run time.
    void remove_all_listeners() { listeners_.clear(); }
    std::size_t listener_count() const { return listeners_.size(); }

    // Runs the content calls, then the run-time callbacks, in the order they
    // were added. A call whose target is gone is skipped; a target without
    // the named operation ends the step with an error.
    void invoke();

private:
    std::vector<std::function<void()>> listeners_;
};

inline void visit_value(FieldVisitor& v, AdEvent& event) {
    visit_value(v, event.calls);
}

}  // namespace gb
