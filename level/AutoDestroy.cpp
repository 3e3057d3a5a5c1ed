/*
 * Destroys its object after a countdown: enabling starts a routine that waits for a non-zero
 * delay, then update counts it down.
 */
#include "level/AutoDestroy.h"

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"

namespace tobrin {
using namespace platform;

void AutoDestroy::registerType() {
    ComponentRegistry::add<AutoDestroy>("AutoDestroy");
}

void AutoDestroy::load(const nlohmann::json& d) {
    Component::load(d);
    platform::Fields f(d);
    f.get("destroyDelay", destroyDelay);
}

void AutoDestroy::onEnable() {
    dontDestroy = true;
    startRoutine(SetTimer());
}

Routine AutoDestroy::SetTimer() {
    // A negative delay also ends this wait and expires at the next counted update.
    co_await wait::until([this] { return destroyDelay != 0; });
    timer = destroyDelay;
    dontDestroy = false;
}

void AutoDestroy::update() {
    if (dontDestroy || removed_)
        return;
    timer -= Time::deltaTime();
    if (timer <= 0) {
        // Keeps a further update from requesting the destruction twice.
        removed_ = true;
        GameObject::destroy(gameObject());
    }
}

}  // namespace tobrin
