/*
 * Keeps a circle collider's radius valid and passes each change on to the physics world through
 * shapeChanged().
 */
#include "platform/physics/CircleCollider2D.h"

#include <cmath>

#include "platform/base/Log.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"

namespace platform {

void CircleCollider2D::setRadius(float radius) {
    // NaN fails the comparison and infinity the finite test; the old radius then stays.
    if (!(radius > 0 && std::isfinite(radius))) {
        Log::warning("circle collider on " +
                     (gameObject() ? gameObject()->name() : std::string("?")) +
                     ": radius must be positive");
        return;
    }
    if (radius_ == radius)
        return;
    radius_ = radius;
    shapeChanged();
}

void CircleCollider2D::load(const nlohmann::json& data) {
    Collider2D::load(data);
    Fields f(data);
    // Starts from the current radius, so data without "radius" changes nothing.
    float r = radius_;
    f.get("radius", r);
    setRadius(r);
}

void CircleCollider2D::registerType() {
    ComponentRegistry::add<CircleCollider2D>("CircleCollider2D");
}

}  // namespace platform
