/*
 * Runs the game frame by frame and decides when each component wakes, starts, steps and dies. A
 * component that comes alive is appended to index-addressed lists, which the phases of a frame
 * walk in order. One that goes dead leaves a null in them, so a walk in progress keeps its
 * positions, and the end of the frame closes the gaps. Destruction is queued during the frame and
 * committed after rendering; a destroyed tree is then unlinked at once, but its memory is freed
 * over later frames. The clocks at the top supply frame lengths, and the static time functions
 * need a current engine.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <thread>

#include "platform/base/Log.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace platform {
namespace {
// The constructor saves the engine it finds here and the destructor puts it back, so engines can
// be nested.
Engine* g_engine = nullptr;
// Destroyed objects (scene objects and components) freed per frame, and the most left waiting
// before they are all freed at once.
constexpr size_t kFreedPerFrame = 32;
constexpr size_t kMostAwaitingFree = 20000;
// Lets a sum of frame times that falls short of a whole step by a rounding error still count as
// that step.
constexpr double kStepEpsilon = 1e-9;
constexpr int kFixedList = 0, kUpdateList = 1, kLateList = 2;
// Maps a list index to its phase bit (0 to 1, 1 to 2, 2 to 4); the order must match phases_ and
// phaseIndex_.
constexpr unsigned kListPhase[3] = {Component::kFixedUpdate, Component::kUpdate,
                                    Component::kLateUpdate};
}  // namespace

// ---- Time ----

float Time::timeScale() {
    return Engine::current()->time().timeScale;
}
void Time::restartFixedSteps() {
    Engine::current()->restartFixedSteps();
}
void Time::setTimeScale(float scale) {
    Engine::current()->time().timeScale = scale < 0 ? 0 : scale;
}
float Time::deltaTime() {
    const TimeState& t = Engine::current()->time();
    // Code called from a fixed step gets the step length, so the same movement formula works in
    // fixedUpdate and update.
    return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
}
float Time::unscaledDeltaTime() {
    return Engine::current()->time().unscaledDeltaTime;
}
float Time::fixedDeltaTime() {
    return Engine::current()->time().fixedDeltaTime;
}
void Time::setFixedDeltaTime(float step) {
    // A step of zero would keep the loop in runFixedSteps from ending, so such values are ignored.
    if (step > 0)
        Engine::current()->time().fixedDeltaTime = step;
}
double Time::time() {
    return Engine::current()->time().time;
}
double Time::unscaledTime() {
    return Engine::current()->time().unscaledTime;
}
double Time::fixedTime() {
    return Engine::current()->time().fixedTime;
}
uint64_t Time::frameCount() {
    return Engine::current()->time().frameCount;
}

// ---- RealClock ----

RealClock::RealClock(int frameCap) : minFrame_(frameCap > 0 ? 1.0 / frameCap : 0.0) {}

float RealClock::nextFrame() {
    auto now = std::chrono::steady_clock::now();
    // The first frame has no predecessor to measure from, so it reports a nominal length.
    if (first_) {
        first_ = false;
        last_ = now;
        return static_cast<float>(minFrame_ > 0 ? minFrame_ : 1.0 / 60.0);
    }
    double elapsed = std::chrono::duration<double>(now - last_).count();
    if (elapsed < minFrame_) {
        std::this_thread::sleep_for(std::chrono::duration<double>(minFrame_ - elapsed));
        // The clock is read again because a sleep can overrun; the frame reports the time that
        // really passed.
        now = std::chrono::steady_clock::now();
        elapsed = std::chrono::duration<double>(now - last_).count();
    }
    last_ = now;
    return static_cast<float>(elapsed);
}

// ---- PacedFixedClock ----

PacedFixedClock::PacedFixedClock(int rate) : frame_(1.0 / (rate > 0 ? rate : 60)) {}

float PacedFixedClock::nextFrame() {
    const auto now = std::chrono::steady_clock::now();
    if (first_) {
        first_ = false;
        next_ = now;
    }
    // The deadline moves on from the previous deadline, not from now, so small delays do not add
    // up. At rate 50, a frame that arrives 5 ms late is followed by one due 15 ms later.
    next_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(frame_);
    if (next_ > now)
        std::this_thread::sleep_until(next_);
    else if (now - next_ > std::chrono::milliseconds(250))
        next_ = now;  // far behind (a stall): do not try to catch up
    return static_cast<float>(frame_.count());
}

// ---- Engine ----

Engine::Engine(std::unique_ptr<FrameClock> clock) : clock_(std::move(clock)), previous_(g_engine) {
    // Set before the scene manager is built, so that Engine::current() already answers during its
    // construction.
    g_engine = this;
    scenes_ = std::make_unique<SceneManager>();
}

Engine::~Engine() {
    // Tear the scenes down with their callbacks while the engine still answers.
    for (Scene* s : scenes_->loadedScenes()) {
        // The roots are copied first because destroyNow takes each one out of the list being read.
        std::vector<GameObject*> roots;
        for (auto& r : s->roots())
            roots.push_back(r.get());
        for (GameObject* r : roots)
            destroyNow(r);
    }
    {
        std::vector<GameObject*> roots;
        for (auto& r : scenes_->keptScene()->roots())
            roots.push_back(r.get());
        for (GameObject* r : roots)
            destroyNow(r);
    }
    // Must come before g_engine is restored: component destructors call forget on the current
    // engine.
    freeDestroyed();
    scenes_.reset();
    if (g_engine == this)
        g_engine = previous_;
}

Engine* Engine::current() {
    return g_engine;
}

void Engine::addSystem(EngineSystem* system) {
    // Systems are called in the order they were added, and adding one twice has no effect. The
    // engine does not own them.
    if (std::find(systems_.begin(), systems_.end(), system) == systems_.end())
        systems_.push_back(system);
}

void Engine::removeSystem(EngineSystem* system) {
    std::erase(systems_, system);
}

Engine::CreationBatch::CreationBatch(Engine& e) : engine_(e) {
    ++engine_.batchDepth_;
}

Engine::CreationBatch::~CreationBatch() {
    // With nested batches, only the outermost one wakes components when it closes.
    if (--engine_.batchDepth_ > 0)
        return;
    std::vector<Component*> pending;
    // The list is taken over before anything wakes, so an awake that opens a batch of its own
    // fills a fresh one.
    pending.swap(engine_.toWake_);
    for (Component* c : pending)
        if (c)
            c->wakeQueued_ = false;
    for (Component* c : pending)
        engine_.wake(c);
}

size_t Engine::liveComponentCount() const {
    // live_ can hold nulls until the end of the frame, so its size would count too many.
    return static_cast<size_t>(
        std::count_if(live_.begin(), live_.end(), [](Component* c) { return c; }));
}

void Engine::componentAdded(Component* c) {
    if (batchDepth_ > 0) {
        if (!c->wakeQueued_) {
            c->wakeQueued_ = true;
            toWake_.push_back(c);
        }
        return;
    }
    wake(c);
}

void Engine::wake(Component* c) {
    GameObject* go = c->gameObject();
    if (!go || !go->activeInHierarchy() || c->destroying_)
        return;
    // Awake does not depend on enabled_: a disabled component on an active object gets it too. The
    // flag is set before the call, so a setEnabled inside awake cannot cause a second one.
    if (!c->awoken_) {
        c->awoken_ = true;
        c->awake();
    }
    refreshComponent(c);
}

void Engine::refreshComponent(Component* c) {
    GameObject* go = c->gameObject();
    // Compares what the component should be with what it is, so repeated calls without a change do
    // nothing.
    bool shouldLive = c->awoken_ && c->enabled_ && !c->destroying_ && go && go->activeInHierarchy();
    if (shouldLive && !c->live_)
        makeLive(c);
    else if (!shouldLive && c->live_)
        makeDead(c);
}

void Engine::makeLive(Component* c) {
    // All bookkeeping precedes onEnable: if that callback disables the component again, forget
    // finds every entry it has to clear.
    c->live_ = true;
    c->activeIndex_ = static_cast<int>(live_.size());
    live_.push_back(c);
    if (!c->phasesKnown_) {
        c->phases_ = c->framePhases();
        c->phasesKnown_ = true;
    }
    for (int p = 0; p < 3; ++p)
        if (c->phases_ & kListPhase[p]) {
            c->phaseIndex_[p] = static_cast<int>(phases_[p].size());
            phases_[p].push_back(c);
        }
    // Such a component stays in the late list as well; runLateUpdates passes over it there by
    // checking its order.
    if (c->lateUpdateOrder() != 0) {
        ordered_.push_back(c);
        c->inOrdered_ = true;
        orderedDirty_ = true;
    }
    for (TypedLive& t : typedLive_)
        if (c->type().isA(*t.type))
            t.list.push_back(c);
    // A component disabled before its first start is taken off this queue by forget, and queued
    // again here when it is next enabled.
    if (!c->started_) {
        toStart_.push_back(c);
        c->startQueued_ = true;
    }
    c->onEnable();
}

// The first request for a type scans live_; from then on makeLive and forget keep that list
// current. The returned reference points into typedLive_, which may reallocate when another type
// is first asked for, so callers should copy from it at once, as all does.
const std::vector<Component*>& Engine::liveOfType(const TypeInfo& type) const {
    for (const TypedLive& t : typedLive_)
        if (t.type == &type)
            return t.list;
    TypedLive t{&type, {}};
    for (Component* c : live_)
        if (c && c->type().isA(type))
            t.list.push_back(c);
    typedLive_.push_back(std::move(t));
    return typedLive_.back().list;
}

void Engine::makeDead(Component* c) {
    // Runs first so that onDisable sees a component that is no longer live and whose routines have
    // stopped.
    forget(c);
    c->onDisable();
}

void Engine::forget(Component* c) {
    const bool wasLive = c->live_;
    if (wasLive)
        routines_.stopAll(c);
    c->invokes_.clear();
    c->live_ = false;
    if (c->activeIndex_ >= 0 && c->activeIndex_ < static_cast<int>(live_.size()) &&
        live_[c->activeIndex_] == c) {
        // Nulled, not erased: the phase loops go by index, and erasing would shift a component
        // past a loop that is under way. compactLive removes the gap later.
        live_[c->activeIndex_] = nullptr;
        liveDirty_ = true;
    }
    c->activeIndex_ = -1;
    for (int p = 0; p < 3; ++p) {
        const int i = c->phaseIndex_[p];
        if (i >= 0 && i < static_cast<int>(phases_[p].size()) && phases_[p][i] == c)
            phases_[p][i] = nullptr;
        c->phaseIndex_[p] = -1;
    }
    if (wasLive)
        for (TypedLive& t : typedLive_)
            if (c->type().isA(*t.type))  // only those are in the list
                if (auto it = std::find(t.list.begin(), t.list.end(), c); it != t.list.end())
                    t.list.erase(it);
    if (c->inOrdered_) {
        std::replace(ordered_.begin(), ordered_.end(), c, static_cast<Component*>(nullptr));
        c->inOrdered_ = false;
    }
    if (c->startQueued_) {
        std::replace(toStart_.begin(), toStart_.end(), c, static_cast<Component*>(nullptr));
        c->startQueued_ = false;
    }
    if (c->wakeQueued_) {
        std::replace(toWake_.begin(), toWake_.end(), c, static_cast<Component*>(nullptr));
        c->wakeQueued_ = false;
    }
}

void Engine::compact(std::vector<Component*>& list) {
    std::erase(list, nullptr);
}

void Engine::compactLive() {
    compact(live_);
    // Stored indices must follow the moved entries, or forget would fail to find a component in
    // its slot.
    for (size_t i = 0; i < live_.size(); ++i)
        live_[i]->activeIndex_ = static_cast<int>(i);
    for (int p = 0; p < 3; ++p) {
        compact(phases_[p]);
        for (size_t i = 0; i < phases_[p].size(); ++i)
            phases_[p][i]->phaseIndex_[p] = static_cast<int>(i);
    }
}

void Engine::runStarts() {
    // A start can bring further components alive; looping until the queue is empty starts them in
    // this same frame.
    while (!toStart_.empty()) {
        std::vector<Component*> batch;
        batch.swap(toStart_);
        for (Component* c : batch)
            if (c)
                c->startQueued_ = false;
        for (Component* c : batch) {
            // If an earlier start disables and re-enables a component of this batch, it is in both
            // batch and toStart_. The first entry starts it and started_ makes the second a no-op.
            if (!c || c->started_ || !c->live_)
                continue;
            c->started_ = true;
            c->start();
        }
    }
}

void Engine::runFixedSteps() {
    fixedAccumulator_ += time_.deltaTime;
    const double step = time_.fixedDeltaTime;
    // Time left over carries into the next frame. With steps of 0.02, a frame of 0.05 runs two and
    // leaves 0.01; another frame of 0.05 makes 0.06 and runs three.
    while (fixedAccumulator_ + kStepEpsilon >= step) {
        fixedAccumulator_ -= step;
        time_.fixedTime += step;
        time_.inFixedStep = true;
        const std::vector<Component*>& list = phases_[kFixedList];
        // The count is fixed before the walk, so components that come alive during it are left for
        // a later pass.
        const size_t n = list.size();
        for (size_t i = 0; i < n; ++i)
            if (Component* c = list[i]; c && c->started_)
                c->fixedUpdate();
        for (EngineSystem* s : systems_)
            s->fixedStep(time_.fixedDeltaTime);
        time_.inFixedStep = false;
    }
}

void Engine::runUpdates() {
    const std::vector<Component*>& list = phases_[kUpdateList];
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i)
        if (Component* c = list[i]; c && c->started_)
            c->update();
}

void Engine::runLateUpdates() {
    if (orderedDirty_) {
        // The nulls must go before the sort, whose comparison dereferences both elements.
        compact(ordered_);
        // Stable, so components of equal order keep the order in which they came alive.
        std::stable_sort(ordered_.begin(), ordered_.end(), [](Component* a, Component* b) {
            return a->lateUpdateOrder() < b->lateUpdateOrder();
        });
        orderedDirty_ = false;
    }
    const std::vector<Component*> ordered = ordered_;  // callbacks may change the list
    auto runOrdered = [&](bool negative) {
        for (Component* c : ordered) {
            // The copy does not see what happens during the pass, so a component disabled by an
            // earlier callback is caught by live_.
            if (!c || !c->live_ || !c->started_)
                continue;
            int order = c->lateUpdateOrder();
            if ((order < 0) == negative)
                c->lateUpdate();
        }
    };
    // Negative orders run before the order 0 components and positive ones after: orders 10, 0, -5
    // and 3 run as -5, 0, 3, 10.
    runOrdered(true);
    const std::vector<Component*>& list = phases_[kLateList];
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i)
        if (Component* c = list[i]; c && c->started_ && c->lateUpdateOrder() == 0)
            c->lateUpdate();
    runOrdered(false);
}

void Engine::frame() {
    float real = clock_->nextFrame();
    time_.unscaledDeltaTime = real;
    time_.unscaledTime += real;
    // The cap applies before scaling. With the defaults, a stall of 2 s advances game time by a
    // third of a second, which is 16 or 17 fixed steps instead of about 100.
    time_.deltaTime = std::min(real, time_.maximumDeltaTime) * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.frameCount += 1;
    routines_.setNow(time_.frameCount, time_.time, time_.unscaledTime);

    using Clock = std::chrono::steady_clock;
    Clock::time_point mark = profiling_ ? Clock::now() : Clock::time_point();
    // Each call books the time since the last mark to one slot and moves the mark, so the slots
    // are consecutive and do not overlap.
    auto phase = [&](double PhaseTimes::*slot) {
        if (!profiling_)
            return;
        const Clock::time_point now = Clock::now();
        phaseTimes_.*slot += std::chrono::duration<double>(now - mark).count();
        mark = now;
    };
    for (EngineSystem* s : systems_)
        s->beginFrame();
    phase(&PhaseTimes::beginFrame);
    runStarts();
    phase(&PhaseTimes::starts);
    runFixedSteps();
    phase(&PhaseTimes::fixedSteps);
    runUpdates();
    phase(&PhaseTimes::updates);
    runLateUpdates();
    phase(&PhaseTimes::lateUpdates);
    routines_.tick();
    phase(&PhaseTimes::routines);
    for (EngineSystem* s : systems_)
        s->render();
    phase(&PhaseTimes::render);

    commitDestruction();
    scenes_->commitPending();
    freeSomeDestroyed();
    // Compaction waits until destruction and scene changes are done, because both can leave gaps,
    // and no phase is walking the lists now.
    if (liveDirty_) {
        compactLive();
        liveDirty_ = false;
    }
    // Done each frame because orderedDirty_ is set only by additions; erasing nulls leaves the
    // sort order intact.
    std::erase(ordered_, nullptr);
    for (EngineSystem* s : systems_)
        s->endFrame();
    phase(&PhaseTimes::endOfFrame);
    if (profiling_)
        ++phaseTimes_.frames;
}

void Engine::run(uint64_t frames) {
    // A quit request is noticed between frames, so the frame that makes it still runs to its end.
    for (uint64_t i = 0; i < frames && !quit_; ++i)
        frame();
}

void Engine::queueDestroy(Object* target) {
    if (auto* go = dynamic_cast<GameObject*>(target)) {
        if (go->destroying_)
            return;
        // Marks the target so that a second request is ignored; callbacks and unlinking wait for
        // commitDestruction.
        go->destroying_ = true;
    } else if (auto* c = dynamic_cast<Component*>(target)) {
        if (c->destroying_)
            return;
        c->destroying_ = true;
    } else {
        Log::warning("destroy: only scene objects and components are destroyed this way");
        return;
    }
    toDestroy_.emplace_back(target);
}

void Engine::commitDestruction() {
    // An onDestroy may queue more targets; they are handled in this same commit.
    while (!toDestroy_.empty()) {
        std::vector<Ref<Object>> batch;
        batch.swap(toDestroy_);
        for (Ref<Object>& r : batch) {
            Object* o = r.get();
            // If a parent and its child are both queued and the parent goes first, the child is
            // already retired and its Ref is empty here.
            if (!o)
                continue;
            if (auto* go = dynamic_cast<GameObject*>(o))
                destroyNow(go);
            else
                destroyComponentNow(static_cast<Component*>(o));
        }
    }
    scenes_->removeUnloaded();
}

namespace {
// Only collects the subtree, parents before children; destroyNow sets the flags.
void markDestroying(GameObject* g, std::vector<GameObject*>& order) {
    order.push_back(g);
    for (size_t i = 0; i < g->childCount(); ++i)
        markDestroying(g->child(i), order);
}
}  // namespace

void Engine::destroyNow(GameObject* go) {
    std::vector<GameObject*> subtree;
    markDestroying(go, subtree);
    Ref<GameObject> self(go);
    go->destroying_ = true;
    // The whole subtree goes inactive before the first onDestroy, so no component in it is
    // destroyed while its siblings are still live.
    go->updateActiveInHierarchy(false);  // onDisable everywhere below
    for (GameObject* g : subtree) {
        g->destroying_ = true;
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            c->destroying_ = true;
            // A component that never had awake gets no onDestroy either, and destroyed_ limits the
            // call to once.
            if (c->awoken_ && !c->destroyed_) {
                c->destroyed_ = true;
                c->onDestroy();
            }
        }
    }
    // The callbacks above can run any game code, so the object is checked again before it is
    // unlinked.
    if (!self)
        return;
    auto& list = go->parent_ ? go->parent_->children_ : go->scene_->roots_;
    auto it = std::find_if(list.begin(), list.end(), [go](auto& p) { return p.get() == go; });
    if (it == list.end())
        return;
    std::unique_ptr<GameObject> tree = std::move(*it);
    list.erase(it);
    go->parent_ = nullptr;
    // Slots go back in the order the destructors would give them back, so the objects made
    // afterwards get the same slots as if the tree had been deleted here.
    retireTree(go);
    freedNextFrame_.push_back(std::move(tree));
}

void Engine::retireTree(GameObject* g) {
    for (auto& child : g->children_)
        retireTree(child.get());
    for (auto& c : g->components_) {
        forget(c.get());
        c->retire();
    }
    g->retire();
    // Counts the object and its components, the same sum freeSomeDestroyed subtracts when it
    // deletes the object.
    awaitingFreeCount_ += 1 + g->components_.size();
}

void Engine::freeDestroyed() {
    toFree_.clear();
    freedNextFrame_.clear();
    awaitingFreeCount_ = 0;
}

void Engine::freeSomeDestroyed() {
    if (awaitingFreeCount_ > kMostAwaitingFree) {
        freeDestroyed();  // a scene's worth: memory first
        return;
    }
    size_t budget = kFreedPerFrame;
    while (budget > 0 && !toFree_.empty()) {
        GameObject* g = toFree_.back().get();
        // Children are moved out to the end of the list first, so each deletion frees one object
        // and not a whole subtree. A root with 2 components and a child with 3 costs 4 for the
        // child, then 3 for the root, leaving 25 of 32.
        if (!g->children_.empty()) {
            std::unique_ptr<GameObject> child = std::move(g->children_.back());
            g->children_.pop_back();
            toFree_.push_back(std::move(child));
            continue;
        }
        const size_t count = 1 + g->components_.size();
        toFree_.pop_back();
        awaitingFreeCount_ -= count;
        // The budget is unsigned, so the subtraction is limited to what is left; the last object
        // may exceed it.
        budget -= std::min(budget, count);
    }
    // What this frame destroyed waits for the next one, so its frame pays only the callbacks.
    for (auto& tree : freedNextFrame_)
        toFree_.push_back(std::move(tree));
    freedNextFrame_.clear();
}

void Engine::destroyComponentNow(Component* c) {
    GameObject* go = c->gameObject();
    refreshComponent(c);  // destroying_ is set: onDisable if it was live
    if (c->awoken_ && !c->destroyed_) {
        c->destroyed_ = true;
        c->onDestroy();
    }
    auto& list = go->components_;
    // Searched for after the callbacks, which may have changed the list. The component is dropped
    // right here and does not pass through toFree_.
    auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
    if (it != list.end())
        list.erase(it);
}

}  // namespace platform
