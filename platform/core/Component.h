#pragma once
#include <any>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/TypeInfo.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace platform {

class GameObject;
class Transform;

// Behaviour attached to a scene object. Lifecycle: awake (when created, before the first
// frame) -> onEnable -> start (before its first frame step) -> update / fixedUpdate /
// lateUpdate each frame -> onDisable -> onDestroy (at the end of the frame it was destroyed in).
class Component : public Object {
public:
    static const TypeInfo& staticType() {
        static const TypeInfo info{"Component", nullptr};
        return info;
    }
    virtual const TypeInfo& type() const { return staticType(); }
    template <class T>
    bool is() const {
        return type().isA(T::staticType());
    }

    // The per-frame steps a component class overrides, so that the engine calls only those
    // (the others are empty). A class that does not declare its own type takes part in all.
    enum FramePhase : unsigned { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4, kAllPhases = 7 };
    virtual unsigned framePhases() const { return kAllPhases; }
    template <class T>
    static unsigned framePhasesOf(const T* self) {
        if (typeid(*self) != typeid(T))
            return kAllPhases;
        unsigned phases = 0;
        if (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>)
            phases |= kFixedUpdate;
        if (!std::is_same_v<decltype(&T::update), void (Component::*)()>)
            phases |= kUpdate;
        if (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>)
            phases |= kLateUpdate;
        return phases;
    }

    Component() = default;
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform& transform() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy, not destroyed yet.
    bool isActiveAndEnabled() const { return live_; }

    // Called once, when the component exists on an active object (after a whole template is built).
    virtual void awake() {}
    // Called whenever the component becomes active and enabled.
    virtual void onEnable() {}
    // Called once, before the first frame step after it was first enabled.
    virtual void start() {}
    // Called in each fixed physics step, before the physics world advances.
    virtual void fixedUpdate() {}
    // The frame step: once per frame while active and enabled.
    virtual void update() {}
    // The after-frame step: once per frame after every frame step and routine.
    virtual void lateUpdate() {}
    // Position in the after-frame phase: 0 runs in creation order, then ascending orders.
    virtual int lateUpdateOrder() const { return 0; }
    // Called whenever the component stops being active and enabled; its routines stop first.
    virtual void onDisable() {}
    // Called once, when its destruction takes effect at the end of the frame.
    virtual void onDestroy() {}
    // Reads the component's authored fields from a template.
    virtual void load(const nlohmann::json& data);

    // Routines: run across frames, stopped when this component is disabled or destroyed.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(RoutineHandle handle);
    void stopAllRoutines();

    // Named operations, reachable by message and by delayed invoke.
    using MessageHandler = std::function<void(const std::any&)>;
    void onMessage(std::string name, MessageHandler handler);
    void onMessage(std::string name, std::function<void()> handler);
    bool handleMessage(const std::string& name, const std::any& arg);
    bool hasMessage(const std::string& name) const;
    // Calls the named operation of this component after `delay` seconds of game time.
    void invoke(const std::string& name, float delay);
    void cancelInvoke(const std::string& name);
    bool isInvoking(const std::string& name) const;

private:
    friend class GameObject;
    friend class Engine;

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;  // active and enabled right now
    bool destroying_ = false;
    bool destroyed_ = false;  // onDestroy has run
    int activeIndex_ = -1;
    unsigned phases_ = 0;
    bool phasesKnown_ = false;
    int phaseIndex_[3] = {-1, -1, -1};  // in the engine's fixed, frame and after-frame lists
    // In the engine's waiting lists: lets adding and forgetting skip a walk over them.
    bool wakeQueued_ = false;
    bool startQueued_ = false;
    bool inOrdered_ = false;
    std::vector<std::pair<std::string, MessageHandler>> messages_;
    std::vector<std::pair<std::string, RoutineHandle>> invokes_;
};

}  // namespace platform
