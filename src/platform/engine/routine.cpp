/*
 * Drives a coroutine one step at a time. start() leads to step(), which resumes the coroutine; a
 * co_await inside it calls begin_wait(), and once control is back, step() hands that wait to the
 * world or, at the end or on an error, finishes the routine. The flags `executing` and
 * `stop_requested` let a routine be started or stopped from within its own step.
 */
#include "platform/engine/routine.hpp"

#include "platform/engine/component.hpp"
#include "platform/engine/errors.hpp"
#include "platform/engine/object.hpp"
#include "platform/engine/world.hpp"

namespace gb {
namespace detail {

RoutineCore::~RoutineCore() {
    if (handle) handle.destroy();
}

void RoutineCore::attach_to(Component& new_owner) {
    owner = &new_owner;
    // Held weakly, so the component's list does not keep a dropped routine alive.
    new_owner.extras().routines.push_back(weak_from_this());
}

World* RoutineCore::world() const {
    return owner && owner->attached() ? &owner->world() : nullptr;
}

void RoutineCore::begin_wait(Wait kind, float seconds) {
    World* w = world();
    wait = kind;
    ++generation;
    due_time = w ? w->time() + seconds : 0;
    wait_frame = w ? w->clock().frame() : 0;
}

void RoutineCore::drop_wait() {
    wait = Wait::None;
    ++generation;
}

// A wait of 0 seconds begun in frame 7 is first due in frame 8; a dropped wait is never due.
bool RoutineCore::due(double now, std::int64_t frame) const {
    // A wait lasts at least until the next frame, even a wait of 0 seconds.
    if (frame <= wait_frame) return false;
    return wait == Wait::NextFrame || (wait == Wait::Seconds && now >= due_time);
}

void RoutineCore::finish() {
    drop_wait();
    done = true;
}

void RoutineCore::step() {
    World* w = world();
    if (!w) throw StepError("a routine was started that belongs to no object in a world");
    auto keep_alive = shared_from_this();  // the routine may be replaced during its own step
    // Cleared before resuming, so that any wait found afterwards was begun by this step.
    drop_wait();
    executing = true;
    stop_requested = false;
    handle.resume();
    executing = false;
    if (error) {
        const std::exception_ptr failure = error;
        error = nullptr;
        // Finished before the report goes out, so a start() made from there does nothing.
        finish();
        Component* failed_owner = owner;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            w->report(failed_owner, "routine", e.what());
        } catch (...) {
            w->report(failed_owner, "routine", "unknown error");
        }
        return;
    }
    if (handle.done()) {
        finish();
    } else if (stop_requested) {
        // The step has already begun its next wait; dropping it leaves the coroutine suspended
        // there, ready for a later start().
        drop_wait();
    } else if (wait != Wait::None) {
        w->schedule_routine(*this);
    }
}

}  // namespace detail

void Routine::attach_to(Component& owner) {
    // The first owner stays; a second call changes nothing.
    if (core_ && !core_->owner) core_->attach_to(owner);
}

void Routine::start() {
    if (!core_ || core_->done) return;
    if (core_->executing) return;  // never twice at once
    core_->step();
}

void Routine::stop() {
    if (!core_) return;
    if (core_->executing) {
        core_->stop_requested = true;
    } else {
        core_->drop_wait();
    }
}

}  // namespace gb
