#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/core/Scene.h"

namespace platform {

class Component;
class GameObject;

// The frame's clocks. Game time is scaled; real time is not. Read through Time::.
struct TimeState {
    float timeScale = 1.0f;
    double time = 0;          // scaled game time since start
    double unscaledTime = 0;  // real time since start (fixed frames in headless mode)
    double fixedTime = 0;
    float deltaTime = 0;  // 0 while the scale is 0
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;  // longest frame the game clock will take in one step
    uint64_t frameCount = 0;
    bool inFixedStep = false;
};

class Time {
public:
    static float timeScale();
    static void setTimeScale(float scale);
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static void setFixedDeltaTime(float step);
    static double time();
    static double unscaledTime();
    static double fixedTime();
    static uint64_t frameCount();
    // Starts the fixed steps afresh from now (the next one after a whole step of game time),
    // so what follows does not depend on how much game time went before.
    static void restartFixedSteps();
};

// A service the engine calls around the component phases (input, physics, drawing, audio).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // Before any component step of the frame (input is read here, once per frame).
    virtual void beginFrame() {}
    // Once per fixed step, after every component's fixedUpdate.
    virtual void fixedStep(float /*step*/) {}
    // After the after-frame phase: drawing.
    virtual void render() {}
    // After end-of-frame destruction.
    virtual void endFrame() {}
};

// Where frame lengths come from: fixed frames (headless, tests) or the real clock.
class FrameClock {
public:
    virtual ~FrameClock() = default;
    // Seconds of real time since the previous frame.
    virtual float nextFrame() = 0;
};

class FixedFrameClock final : public FrameClock {
public:
    explicit FixedFrameClock(float frame = 1.0f / 60.0f) : frame_(frame) {}
    float nextFrame() override { return frame_; }

private:
    float frame_;
};

// Fixed frames paced to the real clock: the game always advances by 1/rate s per frame (so
// a run played in a window replays the same headless), and the window waits to keep the rate.
class PacedFixedClock final : public FrameClock {
public:
    explicit PacedFixedClock(int rate = 60);
    float nextFrame() override;

private:
    std::chrono::steady_clock::time_point next_;
    std::chrono::duration<double> frame_;
    bool first_ = true;
};

class RealClock final : public FrameClock {
public:
    // `frameCap` > 0 sleeps so that frames are at least 1/frameCap long.
    explicit RealClock(int frameCap = 60);
    float nextFrame() override;

private:
    std::chrono::steady_clock::time_point last_;
    double minFrame_;
    bool first_ = true;
};

// The frame loop. Order of one frame:
//  1. clocks advance; systems' beginFrame (input); pending starts
//  2. fixed steps as game time needs: fixedUpdate, then systems' fixedStep (physics)
//  3. frame steps (update) of every active and enabled component
//  4. after-frame steps (lateUpdate): order 0 in creation order, then ascending orders
//  5. routine phase: waits end here, at the end of the frame
//  6. systems' render
//  7. end of frame: destruction commits, scene loads, systems' endFrame
class Engine {
public:
    explicit Engine(std::unique_ptr<FrameClock> clock = std::make_unique<FixedFrameClock>());
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* current();

    void frame();
    void run(uint64_t frames);
    void requestQuit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

    TimeState& time() { return time_; }
    RoutineScheduler& routines() { return routines_; }
    SceneManager& scenes() { return *scenes_; }
    void addSystem(EngineSystem* system);
    void removeSystem(EngineSystem* system);

    // Defers awake/onEnable of components added inside the scope until it closes, so that
    // a whole template exists before any of its components wakes.
    class CreationBatch {
    public:
        explicit CreationBatch(Engine& e);
        ~CreationBatch();

    private:
        Engine& engine_;
    };

    size_t liveComponentCount() const;
    // The active and enabled components of type T (or derived from it), in the order they
    // came alive: the one way to find live objects by type.
    template <class T>
    std::vector<T*> all() const {
        std::vector<T*> found;
        all(found);
        return found;
    }
    // The same into `found` (cleared first), keeping its storage: for lists taken every frame.
    template <class T>
    void all(std::vector<T*>& found) const {
        const std::vector<Component*>& list = liveOfType(T::staticType());
        found.clear();
        found.reserve(list.size());
        for (Component* c : list)
            found.push_back(static_cast<T*>(c));
    }

    // Wall-clock seconds spent in each phase since profiling was switched on (benchmarks).
    struct PhaseTimes {
        double beginFrame = 0, starts = 0, fixedSteps = 0, updates = 0, lateUpdates = 0,
               routines = 0, render = 0, endOfFrame = 0;
        uint64_t frames = 0;
    };
    void setProfiling(bool on) {
        profiling_ = on;
        phaseTimes_ = {};
    }
    const PhaseTimes& phaseTimes() const { return phaseTimes_; }
    void restartFixedSteps() { fixedAccumulator_ = 0; }

    // Used by scene objects and components.
    void componentAdded(Component* c);
    void refreshComponent(Component* c);
    // Drops a component from every list without callbacks (its destructor runs).
    void forget(Component* c);
    void queueDestroy(Object* target);
    void commitDestruction();
    // Frees at once every destroyed object still waiting for its memory to be freed (teardown,
    // tests).
    void freeDestroyed();
    // Destroyed objects whose memory is not freed yet.
    size_t destroyedAwaitingFree() const { return awaitingFreeCount_; }

private:
    void wake(Component* c);
    void makeLive(Component* c);
    void makeDead(Component* c);
    void runStarts();
    void runFixedSteps();
    void runUpdates();
    void runLateUpdates();
    void destroyNow(GameObject* go);
    void destroyComponentNow(Component* c);
    void retireTree(GameObject* g);
    void freeSomeDestroyed();
    static void compact(std::vector<Component*>& list);
    void compactLive();

    std::unique_ptr<FrameClock> clock_;
    TimeState time_;
    RoutineScheduler routines_;
    std::unique_ptr<SceneManager> scenes_;
    std::vector<EngineSystem*> systems_;
    std::vector<Component*> live_;  // active and enabled, in the order they came alive
    // The live components that override fixedUpdate, update and lateUpdate, each in the order
    // of live_ (calling only these makes the same calls in the same order).
    std::vector<Component*> phases_[3];
    // Live components of each type asked for by `all`, kept from the first ask on, each in the
    // order of live_, so a frame's queries do not walk every live component.
    struct TypedLive {
        const TypeInfo* type;
        std::vector<Component*> list;
    };
    const std::vector<Component*>& liveOfType(const TypeInfo& type) const;
    mutable std::vector<TypedLive> typedLive_;
    std::vector<Component*> ordered_;  // live with a non-zero after-frame order, sorted
    std::vector<Component*> toStart_;
    std::vector<Component*> toWake_;
    std::vector<Ref<Object>> toDestroy_;
    // Destroyed trees, unlinked and retired (callbacks run, Refs absent, slots given back), whose
    // objects are freed a few a frame from the next frame on: deleting a passed block's few
    // hundred objects at once made its frame several times longer than the others.
    std::vector<std::unique_ptr<GameObject>> toFree_;
    std::vector<std::unique_ptr<GameObject>> freedNextFrame_;
    size_t awaitingFreeCount_ = 0;
    int batchDepth_ = 0;
    bool liveDirty_ = false;
    bool orderedDirty_ = false;
    double fixedAccumulator_ = 0;
    bool quit_ = false;
    bool profiling_ = false;
    PhaseTimes phaseTimes_;
    Engine* previous_ = nullptr;
};

}  // namespace platform
