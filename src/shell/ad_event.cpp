#include "shell/ad_event.hpp"

#include "platform/engine/errors.hpp"

namespace gb {

void AdEvent::add_listener(std::function<void()> listener) {
    if (listener) listeners_.push_back(std::move(listener));
}

void AdEvent::invoke() {
    // A callback may add or drop listeners while the event runs: run the
    // ones present when it was raised.
    const std::vector<AdEventCall> content_calls = calls;
    const std::vector<std::function<void()>> run_time = listeners_;
    for (const AdEventCall& c : content_calls) {
        Object* target = c.target.get();
        if (!target) continue;
        Component* handler = nullptr;
        for (const auto& component : target->components()) {
            if (component->has_operation(c.operation)) {
                handler = component.get();
                break;
            }
        }
        if (!handler) {
            throw StepError("'" + target->path() + "' has no operation named '" + c.operation +
                            "'");
        }
        handler->call(c.operation);
    }
    for (const auto& listener : run_time) listener();
}

}  // namespace gb
