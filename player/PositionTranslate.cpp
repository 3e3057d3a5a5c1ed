/*
 * Shifts an object every frame along a direction that comes from its template data or a message.
 * The frame step passes its delta time to one move function, which turns the direction by the
 * object's z rotation.
 */
#include "player/PositionTranslate.h"

#include <any>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "powerups/PowerUpManager.h"

namespace tobrin {

using namespace platform;

void PositionTranslate::awake() {
    onMessage("SetDirection", [this](const std::any& arg) {
        // The pointer form of any_cast gives null for another payload type, so such a message
        // leaves the direction unchanged.
        if (const Vec3* v = std::any_cast<Vec3>(&arg))
            direction = *v;
    });
}

void PositionTranslate::Move(float seconds) {
    if (direction == Vec3{0, 0, 0})
        return;
    const PowerUpManager* pm = PowerUpManager::instance.get();
    const float factor = (pm && pm->IsSpeederActive()) ? 2.0f : 1.0f;
    // In the object's own axes: turned by its rotation in the plane of play.
    const float a = transform().eulerAngles().z * kDegToRad;
    const float c = std::cos(a), s = std::sin(a);
    // With direction {4, 0, 0}, 0.5 seconds and factor 1 this is {2, 0, 0}; a rotation of 90
    // degrees turns it into {0, 2, 0}.
    const Vec3 d = direction * (seconds * factor);
    transform().translate({d.x * c - d.y * s, d.x * s + d.y * c, d.z});
}

void PositionTranslate::update() {
    Move(Time::deltaTime());
}

void PositionTranslate::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.getVec3("direction", direction);
}

void PositionTranslate::registerType() {
    ComponentRegistry::add<PositionTranslate>("PositionTranslate");
}

}  // namespace tobrin
