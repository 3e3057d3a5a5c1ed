/*
 * Runs coroutines across frames. Starting a routine wraps its coroutine in a state record and
 * resumes it up to its first wait; the awaiters write what it waits for into its promise, and each
 * tick tests those waits and resumes the routines that are ready. The awaiters reach the clocks
 * through the current scheduler, so setNow has to run before the frame's code starts timed waits.
 * Finished and stopped routines are only marked done, and their frames are destroyed at the end of
 * a tick.
 */
#include "platform/core/Routine.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/core/Component.h"

namespace platform {

struct RoutineState {
    uint64_t id = 0;
    Ref<Component> owner;
    // Tells a routine started without an owner from one whose owner has since been destroyed, as
    // the reference reads as null in both cases.
    bool hasOwner = false;
    Routine::Handle handle;
    bool done = false;
    bool running = false;
    // Set when a routine is stopped while its own code is on the stack; it then ends at its next
    // suspension.
    bool stopRequested = false;

    // The final suspend point keeps a finished coroutine's frame alive, so it has to be destroyed
    // here, as does the frame of one stopped half way.
    ~RoutineState() {
        if (handle)
            handle.destroy();
    }
};

namespace {
RoutineScheduler* g_current = nullptr;
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

// An escaping exception is logged and goes no further, so the coroutine reaches its final suspend
// point and resume marks it done like one that returned.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::error(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
        Log::error("routine ended by an unknown exception");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    // Without this test, assigning a routine to itself would destroy the frame it is about to
    // keep.
    if (this != &o) {
        if (handle_)
            handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle_)
        handle_.destroy();
}

// Starts the child and records its id in the parent's wait. Returning false lets the parent carry
// on without suspending; with no scheduler or state that happens before release, so this object
// still owns the unstarted child.
bool Routine::await_suspend(std::coroutine_handle<promise_type> parent) {
    RoutineScheduler* sched = RoutineScheduler::current();
    RoutineState* ps = parent.promise().state;
    if (!sched || !ps)
        return false;
    RoutineHandle child = sched->startChild(ps, release());
    if (!child.running())
        return false;  // ended at once: carry on without a frame's delay
    RoutineWait& w = parent.promise().wait;
    w = {};
    w.kind = RoutineWait::Kind::Routine;
    w.routine = child.id();
    w.frame = sched->phase();
    return true;
}

bool RoutineHandle::running() const {
    RoutineScheduler* sched = RoutineScheduler::current();
    return sched && sched->running(id_);
}

void RoutineHandle::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    RoutineWait& w = h.promise().wait;
    w = {};
    w.kind = RoutineWait::Kind::Routine;
    w.routine = id_;
    if (RoutineScheduler* sched = RoutineScheduler::current())
        w.frame = sched->phase();
}

namespace wait {

// Turns a relative wait into a point in time. With game time at 2.0, seconds(0.5) sets the target
// to 2.5, which ready compares with the clock in later ticks.
void Awaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    RoutineWait& w = h.promise().wait;
    w = {};
    w.kind = kind;
    if (RoutineScheduler* sched = RoutineScheduler::current()) {
        w.frame = sched->phase();
        if (kind == RoutineWait::Kind::GameSeconds)
            w.target = sched->gameTime() + amount;
        if (kind == RoutineWait::Kind::RealSeconds)
            w.target = sched->realTime() + amount;
    }
}

// Tests the condition once before suspending. If it holds, the await ends here and the condition
// is freed; otherwise await_suspend passes its ownership to the promise.
bool UntilAwaiter::await_ready() {
    if (!condition->fn())
        return false;
    delete condition;
    condition = nullptr;
    return true;
}

void UntilAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
    RoutineWait& w = h.promise().wait;
    w = {};
    w.kind = RoutineWait::Kind::Until;
    w.until.reset(condition);
    condition = nullptr;
    if (RoutineScheduler* sched = RoutineScheduler::current())
        w.frame = sched->phase();
}

Awaiter nextFrame() {
    return Awaiter{RoutineWait::Kind::NextFrame, 0};
}
Awaiter seconds(float s) {
    return Awaiter{RoutineWait::Kind::GameSeconds, s};
}
Awaiter realSeconds(float s) {
    return Awaiter{RoutineWait::Kind::RealSeconds, s};
}

}  // namespace wait

// Becomes the current scheduler and remembers the one before it, which the destructor puts back.
RoutineScheduler::RoutineScheduler() : previous_(g_current) {
    g_current = this;
}

RoutineScheduler::~RoutineScheduler() {
    // Frames are destroyed before the current scheduler changes, because destructors of their
    // locals may still ask for it.
    routines_.clear();
    if (g_current == this)
        g_current = previous_;
}

RoutineScheduler* RoutineScheduler::current() {
    return g_current;
}

void RoutineScheduler::setNow(uint64_t frame, double gameTime, double realTime) {
    frame_ = frame;
    gameTime_ = gameTime;
    realTime_ = realTime;
}

RoutineState* RoutineScheduler::find(uint64_t id) const {
    // Ids grow with the list, so a binary search finds them.
    auto it = std::lower_bound(
        routines_.begin(), routines_.end(), id,
        [](const std::unique_ptr<RoutineState>& s, uint64_t v) { return s->id < v; });
    return (it != routines_.end() && (*it)->id == id) ? it->get() : nullptr;
}

RoutineHandle RoutineScheduler::start(Component* owner, Routine routine) {
    if (!routine.valid())
        return {};
    auto state = std::make_unique<RoutineState>();
    // Ids start at 1 and follow the order of the list, which the binary search in find relies on.
    // Id 0 stays free for a handle that names no routine.
    state->id = nextId_++;
    state->owner = owner;
    state->hasOwner = owner != nullptr;
    state->handle = routine.release();
    state->handle.promise().state = state.get();
    // The record lives on the heap, so this reference holds even if the routine starts others and
    // the list reallocates.
    RoutineState& s = *state;
    routines_.push_back(std::move(state));
    resume(s);  // runs at once up to its first wait
    return RoutineHandle(s.id);
}

RoutineHandle RoutineScheduler::startChild(RoutineState* parent, Routine::Handle child) {
    Routine r(child);
    return start(parent->owner.get(), std::move(r));
}

void RoutineScheduler::resume(RoutineState& s) {
    if (s.done)
        return;
    s.running = true;
    // Clears the old wait first, which also frees an until condition; the coroutine fills it again
    // if it suspends on another wait.
    s.handle.promise().wait = {};
    s.handle.resume();
    s.running = false;
    if (s.handle.done() || s.stopRequested)
        s.done = true;
}

void RoutineScheduler::stop(uint64_t id) {
    RoutineState* s = find(id);
    if (!s || s->done)
        return;
    // A coroutine that is executing cannot be ended from outside, so it is only asked to end and
    // resume marks it done once it suspends.
    if (s->running)
        s->stopRequested = true;
    else
        s->done = true;
}

void RoutineScheduler::stopAll(const Component* owner) {
    for (auto& s : routines_) {
        if (s->done || !s->hasOwner)
            continue;
        Component* o = s->owner.get();
        // Routines whose owner is already gone are ended too, whichever owner was asked for.
        if (o == owner || o == nullptr) {
            if (s->running)
                s->stopRequested = true;
            else
                s->done = true;
        }
    }
}

bool RoutineScheduler::running(uint64_t id) const {
    const RoutineState* s = find(id);
    return s && !s->done;
}

size_t RoutineScheduler::count() const {
    size_t n = 0;
    for (auto& s : routines_)
        n += s->done ? 0 : 1;
    return n;
}

// Tests the wait of a suspended routine. An until condition is called again at each test, so it
// should be cheap and bear repeated calls.
bool RoutineScheduler::ready(const RoutineState& s) const {
    const RoutineWait& w = s.handle.promise().wait;
    switch (w.kind) {
        case RoutineWait::Kind::None:
            return true;
        case RoutineWait::Kind::NextFrame:
            // A wait begun at phase 4 is ready once tick has raised the count to 5. One begun
            // inside that tick records 5 and stays until the next.
            return phase_ > w.frame;
        case RoutineWait::Kind::GameSeconds:
            // The small margin absorbs rounding in summed frame times: a clock at 2.4999999999
            // still meets a target of 2.5.
            return gameTime_ + kTimeEpsilon >= w.target;
        case RoutineWait::Kind::RealSeconds:
            return realTime_ + kTimeEpsilon >= w.target;
        case RoutineWait::Kind::Until:
            return w.until && w.until->fn();
        case RoutineWait::Kind::Routine:
            return !running(w.routine);
    }
    return true;
}

void RoutineScheduler::tick() {
    ++ticking_;
    ++phase_;
    // One pass in start order; routines started during the pass wait for the next frame.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineState& s = *routines_[i];
        if (s.done)
            continue;
        // The owner was destroyed since the last phase, so the routine ends without running code
        // that may use it.
        if (s.hasOwner && !s.owner) {
            s.done = true;
            continue;
        }
        if (ready(s))
            resume(s);
    }
    // A routine that waits on one that ended in this pass resumes in the same frame.
    for (bool progressed = true; progressed;) {
        // Repeats until nothing moves, because a waiting routine often stands before the one it
        // waits for. If A waits on B and B on C, and C has ended, the first round ends B and the
        // second resumes A.
        progressed = false;
        for (size_t i = 0; i < routines_.size(); ++i) {
            RoutineState& s = *routines_[i];
            if (s.done || s.handle.promise().wait.kind != RoutineWait::Kind::Routine)
                continue;
            if (!running(s.handle.promise().wait.routine)) {
                resume(s);
                progressed = true;
            }
        }
    }
    --ticking_;
    compact();
}

void RoutineScheduler::compact() {
    // Erasing keeps the remaining ids in order for find. A routine still executing is left in
    // place, since its frame is in use.
    std::erase_if(routines_,
                  [](const std::unique_ptr<RoutineState>& s) { return s->done && !s->running; });
}

}  // namespace platform
