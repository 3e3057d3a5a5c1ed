/*
 * Connects a behaviour on a scene object to the engine that drives it. Switching it on or off
 * records a flag here and leaves the engine to work out whether the component comes alive or goes
 * dead. Routines run in the engine's scheduler with the component as owner. A delayed invoke is
 * such a routine: it waits, then goes through the same message table as a direct message.
 */
#include "platform/core/Component.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"

namespace platform {
namespace {

// The name is taken by value because the coroutine outlives the call to invoke, which holds it
// only by reference.
Routine invokeAfter(Component* self, std::string name, float delay) {
    co_await wait::seconds(delay);
    if (!self->handleMessage(name, {}))
        Log::warning("invoke: no operation named " + name + " on " + self->gameObject()->name());
}

}  // namespace

Component::~Component() {
    if (Engine* e = Engine::current())
        e->forget(this);
}

Transform& Component::transform() const {
    return gameObject_->transform();
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    if (!gameObject_ || !gameObject_->activeInHierarchy())
        return;
    if (Engine* e = Engine::current()) {
        // A component that has not had awake must go through componentAdded, since
        // refreshComponent brings nothing alive before awake.
        if (!awoken_)
            e->componentAdded(this);
        else
            e->refreshComponent(this);
    }
}

void Component::load(const nlohmann::json& data) {
    // Every component's base: its key counts as read without judging the component.
    Fields::forBase(data).get("enabled", enabled_);
}

RoutineHandle Component::startRoutine(Routine routine) {
    // Allowed from awake too: the component is about to come alive.
    const bool canRun =
        live_ || (enabled_ && !destroying_ && gameObject_ && gameObject_->activeInHierarchy());
    if (!canRun) {
        Log::warning("routine not started: " + std::string(type().name) + " on " +
                     (gameObject_ ? gameObject_->name() : std::string("?")) + " is inactive");
        return {};
    }
    return Engine::current()->routines().start(this, std::move(routine));
}

void Component::stopRoutine(RoutineHandle handle) {
    if (Engine* e = Engine::current())
        e->routines().stop(handle.id());
}

void Component::stopAllRoutines() {
    if (Engine* e = Engine::current())
        e->routines().stopAll(this);
    // Pending invokes are routines of this component too, so their records go with them.
    invokes_.clear();
}

void Component::onMessage(std::string name, MessageHandler handler) {
    // Registering a name again replaces its handler, so a name occurs at most once and
    // handleMessage can stop at the first match.
    for (auto& [n, h] : messages_)
        if (n == name) {
            h = std::move(handler);
            return;
        }
    messages_.emplace_back(std::move(name), std::move(handler));
}

void Component::onMessage(std::string name, std::function<void()> handler) {
    onMessage(std::move(name), MessageHandler([h = std::move(handler)](const std::any&) { h(); }));
}

bool Component::handleMessage(const std::string& name, const std::any& arg) {
    for (auto& [n, h] : messages_)
        if (n == name) {
            MessageHandler copy = h;  // the handler may replace itself
            copy(arg);
            return true;
        }
    return false;
}

bool Component::hasMessage(const std::string& name) const {
    return std::any_of(messages_.begin(), messages_.end(),
                       [&](auto& m) { return m.first == name; });
}

void Component::invoke(const std::string& name, float delay) {
    // Finished entries are dropped here, which keeps repeated invokes from growing the list.
    std::erase_if(invokes_, [](auto& inv) { return !inv.second.running(); });
    RoutineHandle h = startRoutine(invokeAfter(this, name, delay));
    if (h.running())
        invokes_.emplace_back(name, h);
}

void Component::cancelInvoke(const std::string& name) {
    std::erase_if(invokes_, [&](auto& inv) {
        if (inv.first != name)
            return false;
        stopRoutine(inv.second);
        return true;
    });
}

bool Component::isInvoking(const std::string& name) const {
    // A finished invoke can stay listed, so a matching name alone does not count.
    return std::any_of(invokes_.begin(), invokes_.end(),
                       [&](auto& inv) { return inv.first == name && inv.second.running(); });
}

}  // namespace platform
