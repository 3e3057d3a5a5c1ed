/*
 * Runs a layered state machine over a shared, read-only controller and shows the result as a
 * sprite. Each lateUpdate advances every layer's clock, lets a layer start at most one transition,
 * applies the visible frame and only then sends the events that came due. Parameters of all types
 * live as floats in values_, indexed like the controller's parameters, and layers_ is indexed like
 * its layers; setController rebuilds both, and the rest relies on that match. Callers steer it by
 * setting parameters, which the next step's transitions test, or by jumping with play.
 */
#include "platform/render/Animator.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/render/Display.h"
#include "platform/render/SpriteRenderer.h"

namespace platform {
namespace {

using Controller = AnimatorController;
using Type = Controller::ParameterType;
using Mode = Controller::ConditionMode;

// A static string, so the accessors that return a reference have something that outlives the call
// when there is no layer or next state.
const std::string& emptyString() {
    static const std::string s;
    return s;
}

// -1: ask the display; 0 or 1: forced.
int forcedPresenting = -1;

const char* typeName(Type t) {
    switch (t) {
        case Type::Float:
            return "float";
        case Type::Int:
            return "int";
        case Type::Bool:
            return "bool";
        case Type::Trigger:
            return "trigger";
    }
    return "?";
}

}  // namespace

// Starts over: parameters return to their defaults and each layer to its entry state. With a null
// controller both lists stay empty, so layer() finds nothing and the accessors fall back to their
// defaults.
void Animator::setController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    values_.clear();
    layers_.clear();
    if (!controller_)
        return;
    for (const auto& p : controller_->parameters())
        values_.push_back(p.defaultValue);
    for (const auto& l : controller_->layers()) {
        LayerState ls;
        ls.state = l.entry;
        ls.weight = l.weight;
        // Lets events placed at time 0 of the entry state fire on the first step.
        ls.entered = true;
        layers_.push_back(ls);
    }
    applyVisual();
}

int Animator::parameter(std::string_view name, Type type) const {
    return checked(controller_ ? controller_->parameterIndex(name) : -1, name, type);
}

// Looks a name up without a warning, which lets the IfDefined setters pass over parameters this
// controller does not have.
int Animator::definedIndex(std::string_view name) const {
    return controller_ ? controller_->parameterIndex(name) : -1;
}

// Turns a wrong type into -1 as well as a missing name, so callers need only test the sign. An
// index of 0 or more implies a controller, which makes the lookup below valid. The warning is
// given once per name, even if the name is later asked for with another type.
int Animator::checked(int i, std::string_view name, Type type) const {
    if (i >= 0 && controller_->parameters()[i].type == type)
        return i;
    if (warned_.insert(std::string(name)).second) {
        const std::string who = gameObject() ? gameObject()->name() : std::string("?");
        Log::warning("animator on " + who + ": no " + typeName(type) + " parameter \"" +
                     std::string(name) + "\"");
    }
    return -1;
}

void Animator::setTrigger(std::string_view name) {
    if (int i = parameter(name, Type::Trigger); i >= 0)
        values_[i] = 1;
}
void Animator::resetTrigger(std::string_view name) {
    if (int i = parameter(name, Type::Trigger); i >= 0)
        values_[i] = 0;
}
bool Animator::isTriggerSet(std::string_view name) const {
    const int i = parameter(name, Type::Trigger);
    return i >= 0 && values_[i] != 0;
}
void Animator::setBool(std::string_view name, bool value) {
    if (int i = parameter(name, Type::Bool); i >= 0)
        values_[i] = value ? 1.0f : 0.0f;
}
bool Animator::getBool(std::string_view name) const {
    const int i = parameter(name, Type::Bool);
    return i >= 0 && values_[i] != 0;
}
void Animator::setInteger(std::string_view name, int value) {
    // A float holds whole numbers exactly up to 16777216; larger ones may be rounded.
    if (int i = parameter(name, Type::Int); i >= 0)
        values_[i] = static_cast<float>(value);
}
int Animator::getInteger(std::string_view name) const {
    const int i = parameter(name, Type::Int);
    return i >= 0 ? static_cast<int>(values_[i]) : 0;
}
void Animator::setFloat(std::string_view name, float value) {
    if (int i = parameter(name, Type::Float); i >= 0)
        values_[i] = value;
}
float Animator::getFloat(std::string_view name) const {
    const int i = parameter(name, Type::Float);
    return i >= 0 ? values_[i] : 0.0f;
}
bool Animator::hasParameter(std::string_view name) const {
    return controller_ && controller_->parameterIndex(name) >= 0;
}

// A missing name is ignored quietly, but a name defined with another type still gets the warning
// from checked.
void Animator::setTriggerIfDefined(std::string_view name) {
    if (int d = definedIndex(name); d >= 0)
        if (int i = checked(d, name, Type::Trigger); i >= 0)
            values_[i] = 1;
}
void Animator::resetTriggerIfDefined(std::string_view name) {
    if (int d = definedIndex(name); d >= 0)
        if (int i = checked(d, name, Type::Trigger); i >= 0)
            values_[i] = 0;
}
void Animator::setBoolIfDefined(std::string_view name, bool value) {
    if (int d = definedIndex(name); d >= 0)
        if (int i = checked(d, name, Type::Bool); i >= 0)
            values_[i] = value ? 1.0f : 0.0f;
}
void Animator::setFloatIfDefined(std::string_view name, float value) {
    if (int d = definedIndex(name); d >= 0)
        if (int i = checked(d, name, Type::Float); i >= 0)
            values_[i] = value;
}

// A negative layer searches all layers and takes the first that has the state. The start time is a
// fraction of the state's length: 0.5 in a 2 second state starts at 1 second.
void Animator::play(std::string_view state, int layer, float normalizedTime) {
    if (!controller_)
        return;
    for (int l = 0; l < static_cast<int>(layers_.size()); ++l) {
        if (layer >= 0 && l != layer)
            continue;
        const int s = controller_->stateIndex(l, state);
        if (s < 0)
            continue;
        LayerState& ls = layers_[l];
        ls.state = s;
        ls.time = normalizedTime * controller_->layers()[l].states[s].length;
        // Drops a blend in progress, which would otherwise replace the state just chosen when it
        // ended.
        ls.next = -1;
        ls.entered = true;
        applyVisual();
        return;
    }
    // The prefix keeps state names apart from parameter names, which share the same set of past
    // warnings.
    if (warned_.insert("state " + std::string(state)).second)
        Log::warning("animator on " + (gameObject() ? gameObject()->name() : std::string("?")) +
                     ": no state \"" + std::string(state) + "\"");
}

int Animator::layerIndex(std::string_view name) const {
    if (!controller_)
        return -1;
    const auto& ls = controller_->layers();
    for (size_t i = 0; i < ls.size(); ++i)
        if (ls[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// The bounds check behind the accessors. A non-null result also means controller_ is set, since
// layers_ is filled only from one. The pointer goes into layers_, so it must not be kept across
// setController.
const Animator::LayerState* Animator::layer(int index) const {
    return index >= 0 && index < static_cast<int>(layers_.size()) ? &layers_[index] : nullptr;
}

float Animator::layerWeight(int index) const {
    const LayerState* ls = layer(index);
    return ls ? ls->weight : 0.0f;
}

void Animator::setLayerWeight(int index, float weight) {
    if (index < 0 || index >= static_cast<int>(layers_.size())) {
        Log::warning("animator: no layer " + std::to_string(index));
        return;
    }
    layers_[index].weight = clamp(weight, 0, 1);
    applyVisual();
}

const std::string& Animator::currentStateName(int index) const {
    const LayerState* ls = layer(index);
    return ls ? controller_->layers()[index].states[ls->state].name : emptyString();
}

const std::string& Animator::currentStateTag(int index) const {
    const LayerState* ls = layer(index);
    return ls ? controller_->layers()[index].states[ls->state].tag : emptyString();
}

bool Animator::isInState(std::string_view name, int index) const {
    return layer(index) && currentStateName(index) == name;
}

bool Animator::hasTag(std::string_view tag, int index) const {
    return layer(index) && currentStateTag(index) == tag;
}

// Not wrapped for looping states: 1.25 seconds into a 0.5 second loop gives 2.5, two full cycles
// and a half.
float Animator::normalizedTime(int index) const {
    const LayerState* ls = layer(index);
    return ls ? ls->time / controller_->layers()[index].states[ls->state].length : 0.0f;
}

// next holds the incoming state's index during a blend and -1 otherwise. Until the blend ends,
// state is still the outgoing one, and that is what currentStateName reports.
bool Animator::isInTransition(int index) const {
    const LayerState* ls = layer(index);
    return ls && ls->next >= 0;
}

const std::string& Animator::statePose(int index) const {
    const LayerState* ls = layer(index);
    return ls ? controller_->layers()[index].states[ls->state].pose : emptyString();
}

const std::string& Animator::nextStatePose(int index) const {
    const LayerState* ls = layer(index);
    return ls && ls->next >= 0 ? controller_->layers()[index].states[ls->next].pose : emptyString();
}

float Animator::nextNormalizedTime(int index) const {
    const LayerState* ls = layer(index);
    return ls && ls->next >= 0 ? ls->nextTime / controller_->layers()[index].states[ls->next].length
                               : 0.0f;
}

// Runs from 0 to 1 during a blend, so 0.1 seconds into a 0.4 second blend gives 0.25. Outside a
// blend it is 0.
float Animator::transitionProgress(int index) const {
    const LayerState* ls = layer(index);
    if (!ls || ls->next < 0)
        return 0.0f;
    return ls->blendDuration > 0 ? clamp(ls->blendTime / ls->blendDuration, 0, 1) : 1.0f;
}

// A forced value beats the display and holds for all animators, as it is one variable for the
// file. evaluate collects events only when this is true, so without a display, or with a headless
// one, state changes go on but no event messages are sent.
bool Animator::presenting() {
    if (forcedPresenting >= 0)
        return forcedPresenting == 1;
    const Display* d = Display::current();
    return d && !d->headless();
}

void Animator::forcePresenting(bool on) {
    forcedPresenting = on ? 1 : 0;
}

void Animator::resetPresenting() {
    forcedPresenting = -1;
}

const std::string& Animator::nextStateName(int index) const {
    const LayerState* ls = layer(index);
    return ls && ls->next >= 0 ? controller_->layers()[index].states[ls->next].name : emptyString();
}

// All conditions must hold, so a transition with none passes at once and is held back only by its
// exit time, if it has one.
bool Animator::conditionsHold(const AnimatorController::Transition& t) const {
    for (const auto& c : t.conditions) {
        const float v = values_[c.parameter];
        bool ok = false;
        switch (c.mode) {
            case Mode::If:
                ok = v != 0;
                break;
            case Mode::IfNot:
                ok = v == 0;
                break;
            case Mode::Greater:
                ok = v > c.value;
                break;
            case Mode::Less:
                ok = v < c.value;
                break;
            case Mode::Equals:
                ok = v == c.value;
                break;
            case Mode::NotEqual:
                ok = v != c.value;
                break;
        }
        if (!ok)
            return false;
    }
    return true;
}

// Triggers are cleared as the transition starts, not when its blend ends. Layers step in ascending
// order, so a later layer waiting on the same trigger no longer sees it in this step.
void Animator::enter(LayerState& ls, const AnimatorController::Transition& t) {
    // The triggers a transition tests are used up by it.
    for (const auto& c : t.conditions)
        if (controller_->parameters()[c.parameter].type == Type::Trigger)
            values_[c.parameter] = 0;
    // A blend leaves the current state in place and only starts the second clock; stepLayer makes
    // the switch later. Without a duration the switch is immediate, and entered carries the time 0
    // events over to the next step.
    if (t.duration > 0) {
        ls.next = t.to;
        ls.nextTime = 0;
        ls.blendTime = 0;
        ls.blendDuration = t.duration;
    } else {
        ls.state = t.to;
        ls.time = 0;
        ls.next = -1;
        ls.entered = true;
    }
}

// Times are in lengths of the state. In a loop, an event at 0.25 is due on a step from 0.9 to 1.3,
// since floor(1.05) is 1 and floor(0.65) is 0. A step that spans several cycles still queues it
// once. The entered test is needed for events at 0, where a first step from 0 to 0.1 crosses no
// whole number.
void Animator::dueEvents(const AnimatorController::State& st, float from, float to, bool entered) {
    for (const auto& e : st.events) {
        bool due;
        if (st.loop) {
            // Once per cycle: the count of cycles begun at the event's time has grown.
            due = std::floor(to - e.time) > std::floor(from - e.time) ||
                  (entered && e.time == 0 && to >= 0);
        } else {
            // The start is excluded and the end included, so an event at 0.5 fires on the step
            // from 0.4 to 0.5 and not again from 0.5 to 0.6.
            due = (from < e.time || (entered && e.time == 0)) && e.time <= to;
        }
        if (due)
            due_.push_back(&e.call);
    }
}

void Animator::stepLayer(int index, float dt) {
    LayerState& ls = layers_[index];
    const auto& def = controller_->layers()[index];
    const bool events = collectEvents_;
    const float before = ls.time;
    const bool entered = ls.entered;
    // Cleared before the transitions are tested, because enter may set it again for the next step.
    ls.entered = false;
    // Both states keep their own clocks at their own speeds during a blend, while the blend itself
    // runs on dt alone. The outgoing state goes on firing its events.
    if (ls.next >= 0) {
        ls.time += dt * def.states[ls.state].speed;
        ls.nextTime += dt * def.states[ls.next].speed;
        ls.blendTime += dt;
        if (events) {
            const auto& st = def.states[ls.state];
            dueEvents(st, before / st.length, ls.time / st.length, entered);
        }
        if (ls.blendTime < ls.blendDuration)
            return;  // no other transition starts while one blends
        ls.state = ls.next;
        // The incoming state keeps the time it gained while blending, so its animation does not
        // jump back to the start. Control then falls through, and it may begin a transition of its
        // own in this same step.
        ls.time = ls.nextTime;
        ls.next = -1;
        if (events) {  // the state that took over fires what it passed while blending in
            const auto& st = def.states[ls.state];
            dueEvents(st, 0, ls.time / st.length, true);
        }
    } else {
        ls.time += dt * def.states[ls.state].speed;
        if (events) {
            const auto& st = def.states[ls.state];
            dueEvents(st, before / st.length, ls.time / st.length, entered);
        }
    }
    // Measured on whichever state is current now, after a possible takeover. It keeps growing over
    // loops, so an exit time of 0.75 stays met in later cycles.
    const float normalized = ls.time / def.states[ls.state].length;
    // Transitions from any state first, then the current state's, in their listed order.
    for (int i : def.fromAny) {
        const auto& t = def.transitions[i];
        // A transition back into the current state is skipped here, or it would restart that state
        // on each step while its conditions held.
        if (t.to == ls.state || (t.hasExitTime && normalized < t.exitTime) || !conditionsHold(t))
            continue;
        enter(ls, t);
        return;
    }
    for (int i : def.fromState[ls.state]) {
        const auto& t = def.transitions[i];
        if ((t.hasExitTime && normalized < t.exitTime) || !conditionsHold(t))
            continue;
        enter(ls, t);
        return;
    }
}

// The order matters: all layers step, then the sprite and pose are updated, then the events go
// out, so handlers see the new state.
void Animator::evaluate(float seconds) {
    if (!controller_)
        return;
    const float dt = seconds * speed;
    collectEvents_ = gameObject() && presenting();
    for (int i = 0; i < static_cast<int>(layers_.size()); ++i)
        stepLayer(i, dt);
    applyVisual();
    if (due_.empty())
        return;
    // Sent once the step is over: a handler may set parameters or play another state. The
    // calls stay valid as the controller is shared and read-only.
    const std::vector<const std::string*> calls = std::move(due_);
    // A moved-from vector has no guaranteed contents, and handlers may cause new events to be
    // collected.
    due_.clear();
    // The queued calls point into the controller's states, so this reference keeps them alive if a
    // handler sets another controller.
    const std::shared_ptr<const AnimatorController> keep = controller_;
    for (const std::string* call : calls)
        if (GameObject* go = gameObject())
            go->sendMessage(*call);
}

// Walks from the top layer down and takes the first pose and the first sprite it finds, each on
// its own, so a layer that has only a pose lets a lower one supply the sprite. It uses the current
// state, so during a blend the outgoing state is shown.
void Animator::applyVisual() {
    if (!controller_)
        return;
    sprite_.clear();
    pose_.clear();
    for (int i = static_cast<int>(layers_.size()) - 1; i >= 0; --i) {
        const LayerState& ls = layers_[i];
        // The base layer counts whatever its weight; a higher one needs a weight above 0.
        if (i > 0 && ls.weight <= 0)
            continue;
        const auto& st = controller_->layers()[i].states[ls.state];
        if (pose_.empty())
            pose_ = st.pose;
        if (sprite_.empty() && !st.frames.empty()) {
            const int n = static_cast<int>(st.frames.size());
            int frame = static_cast<int>(std::floor(ls.time * st.fps));
            // At 10 fps, 1.25 seconds is frame 12: with 8 frames a loop shows frame 4 and a single
            // run stays on 7. Adding n handles negative times, so -1 becomes 7.
            frame = st.loop ? ((frame % n) + n) % n : std::min(std::max(frame, 0), n - 1);
            sprite_ = st.frames[frame];
        }
    }
    // With no sprite found the renderer keeps its last one, though pose_ has been updated.
    if (sprite_.empty() || !gameObject())
        return;
    GameObject* target = targetPath_.empty() ? gameObject() : gameObject()->findChild(targetPath_);
    if (SpriteRenderer* r = target ? target->getComponent<SpriteRenderer>() : nullptr)
        r->sprite = sprite_;
}

// Shows the entry state's frame without waiting for the first step.
void Animator::awake() {
    applyVisual();
}

void Animator::lateUpdate() {
    // Only the clock is chosen here; evaluate still multiplies either one by speed.
    evaluate(unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

void Animator::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.get("speed", speed);
    f.get("unscaledTime", unscaledTime);
    // Read before the controller, because setController applies the visual at once and that needs
    // the target path.
    f.get("target", targetPath_);
    if (!f.has("controller"))
        return;
    const nlohmann::json& controller = f.raw("controller");
    // A string names a registered controller and other values are parsed as an inline definition.
    // An unknown name gives a warning and leaves the animator without a controller.
    if (controller.is_string()) {
        const std::string& name = controller.get_ref<const std::string&>();
        auto c = AnimatorController::find(name);
        if (!c)
            Log::warning("animator: no animation controller named \"" + name + "\"");
        setController(std::move(c));
    } else {
        setController(AnimatorController::parse(controller));
    }
}

void Animator::registerType() {
    ComponentRegistry::add<Animator>("Animator");
}

}  // namespace platform
