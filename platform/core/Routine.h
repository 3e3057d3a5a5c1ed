#pragma once
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Component;
struct RoutineState;

// The condition of an `until` wait, on the heap so that awaiters stay trivially destructible.
struct RoutineCondition {
    std::function<bool()> fn;
};

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { None, NextFrame, GameSeconds, RealSeconds, Until, Routine };
    Kind kind = Kind::None;
    double target = 0;                        // time to reach for the second waits
    uint64_t frame = 0;                       // routine phase count when the wait began
    std::unique_ptr<RoutineCondition> until;  // condition for Until
    uint64_t routine = 0;                     // routine id for Routine
};

// A routine: a coroutine started on a component that runs across frames. It runs at once
// up to its first wait and resumes in the routine phase of later frames.
class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        RoutineState* state = nullptr;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    ~Routine();

    Handle release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }
    bool valid() const { return static_cast<bool>(handle_); }

    // co_await on a routine starts it on the same owner and waits until it ends.
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<promise_type> parent);
    void await_resume() const noexcept {}

private:
    Handle handle_;
};

// Identifies a started routine; awaiting it waits until it ends (or is stopped).
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(uint64_t id) : id_(id) {}
    uint64_t id() const { return id_; }
    bool running() const;
    explicit operator bool() const { return id_ != 0; }

    bool await_ready() const noexcept { return !running(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}

private:
    uint64_t id_ = 0;
};

namespace wait {

// Awaiters hold only trivially destructible data: g++ 12 may destroy the temporaries of a
// co_await expression twice, which is harmless only for such types.
struct Awaiter {
    RoutineWait::Kind kind;
    double amount;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};

struct UntilAwaiter {
    RoutineCondition* condition;  // handed to the routine's promise when it suspends
    bool await_ready();
    void await_suspend(std::coroutine_handle<Routine::promise_type> h);
    void await_resume() const noexcept {}
};

// Resume at the end of the current frame (the routine phase after the after-frame steps);
// from inside the routine phase, at the end of the next frame.
Awaiter nextFrame();
// Resume once this many seconds of scaled game time have passed (never while the scale is 0).
Awaiter seconds(float s);
// Resume once this many seconds of unscaled real time have passed.
Awaiter realSeconds(float s);
// Resume in the first routine phase where the condition holds (at once if it holds now).
// Capture locals by reference ([&request]): the routine's frame keeps them alive, and g++ 12
// mishandles a lambda in a co_await expression that copies a local with a destructor.
template <class F>
UntilAwaiter until(F&& condition) {
    return UntilAwaiter{new RoutineCondition{std::function<bool()>(std::forward<F>(condition))}};
}

}  // namespace wait

// Runs every live routine. Owned by the engine; one per engine.
class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();

    RoutineHandle start(Component* owner, Routine routine);
    void stop(uint64_t id);
    void stopAll(const Component* owner);
    bool running(uint64_t id) const;
    size_t count() const;

    // Called by the engine as soon as the frame's clocks have advanced.
    void setNow(uint64_t frame, double gameTime, double realTime);
    // The routine phase of a frame.
    void tick();

    static RoutineScheduler* current();

    // Used by the awaiters.
    uint64_t frame() const { return frame_; }
    // Routine phases begun so far: a wait for the next frame ends in the next phase, which is
    // the end of the current frame when the wait began during its steps.
    uint64_t phase() const { return phase_; }
    double gameTime() const { return gameTime_; }
    double realTime() const { return realTime_; }
    RoutineHandle startChild(RoutineState* parent, Routine::Handle child);

private:
    void resume(RoutineState& s);
    bool ready(const RoutineState& s) const;
    RoutineState* find(uint64_t id) const;
    void compact();

    std::vector<std::unique_ptr<RoutineState>> routines_;
    uint64_t nextId_ = 1;
    uint64_t frame_ = 0;
    uint64_t phase_ = 0;
    double gameTime_ = 0, realTime_ = 0;
    RoutineScheduler* previous_ = nullptr;
    int ticking_ = 0;
};

}  // namespace platform
