#pragma once
// Timed routines: resumable sequences of steps separated by waits, written as
// C++20 coroutines that `co_await seconds(t)` or `co_await next_frame()`.
//
//   start()  makes the routine take its next step at once, dropping any wait it
//            was in; a routine never runs twice at once, so starting a running
//            routine only cuts its pending wait short.
//   stop()   drops the pending wait and keeps the position; the routine does
//            nothing until started again.
//   A routine that has reached its end ignores start().
//
// A routine made by a member function of a component belongs to that
// component: it is stopped when the object is switched off and ends when the
// object is removed. A step that throws ends the routine with an error report.

#include <cstdint>
#include <exception>
#include <memory>
#include <type_traits>

#if __has_include(<coroutine>)
#include <coroutine>
namespace gb::coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace gb::coro
#else
#include <experimental/coroutine>
namespace gb::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace gb::coro
#endif

namespace gb {

class Component;
class World;

struct WaitSeconds {
    float seconds;
};
struct WaitNextFrame {};

// Waits `t` seconds of game time (at least until the next frame).
inline WaitSeconds seconds(float t) {
    return {t};
}
// Waits until the next frame.
inline WaitNextFrame next_frame() {
    return {};
}

namespace detail {

struct RoutineCore : std::enable_shared_from_this<RoutineCore> {
    enum class Wait { None, Seconds, NextFrame };

    ~RoutineCore();

    void attach_to(Component& owner);
    World* world() const;
    void begin_wait(Wait kind, float seconds);
    void drop_wait();
    bool due(double now, std::int64_t frame) const;
    // Runs the routine up to its next wait or its end.
    void step();
    // Ends the routine for good (its owner was removed).
    void finish();

    coro::coroutine_handle<> handle;
    Component* owner = nullptr;
    Wait wait = Wait::None;
    double due_time = 0;
    std::int64_t wait_frame = 0;
    std::uint64_t generation = 0;  // changes whenever a pending wait is dropped
    bool executing = false;
    bool done = false;
    bool stop_requested = false;
    std::exception_ptr error;
};

}  // namespace detail

class Routine {
public:
    struct promise_type;
    using Handle = coro::coroutine_handle<promise_type>;

    struct WaitAwaiter {
        detail::RoutineCore* core;
        detail::RoutineCore::Wait kind;
        float seconds;
        bool await_ready() const noexcept { return false; }
        void await_suspend(coro::coroutine_handle<>) { core->begin_wait(kind, seconds); }
        void await_resume() const noexcept {}
    };

    struct promise_type {
        promise_type() : owned(std::make_shared<detail::RoutineCore>()), core(owned.get()) {}
        // A member function of a component: the routine belongs to that component.
        template <class Self, class... Args>
        requires std::is_base_of_v<Component, std::remove_cvref_t<Self>>
        explicit promise_type(Self& self, Args&&...) : promise_type() { core->attach_to(self); }

        Routine get_return_object() {
            core->handle = Handle::from_promise(*this);
            return Routine(std::move(owned));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { core->error = std::current_exception(); }

        WaitAwaiter await_transform(WaitSeconds wait) {
            return {core, detail::RoutineCore::Wait::Seconds, wait.seconds};
        }
        WaitAwaiter await_transform(WaitNextFrame) {
            return {core, detail::RoutineCore::Wait::NextFrame, 0};
        }

        std::shared_ptr<detail::RoutineCore> owned;  // handed to the Routine
        detail::RoutineCore* core;
    };

    Routine() = default;
    Routine(Routine&&) noexcept = default;
    Routine& operator=(Routine&&) noexcept = default;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

    // Gives a routine made outside a component's member function an owner.
    void attach_to(Component& owner);

    void start();
    void stop();

    bool empty() const { return !core_; }
    bool finished() const { return core_ && core_->done; }
    // Waiting for its next step (neither stopped nor finished).
    bool waiting() const { return core_ && core_->wait != detail::RoutineCore::Wait::None; }

private:
    explicit Routine(std::shared_ptr<detail::RoutineCore> core) : core_(std::move(core)) {}
    std::shared_ptr<detail::RoutineCore> core_;
};

}  // namespace gb
