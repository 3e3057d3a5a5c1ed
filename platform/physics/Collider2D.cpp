/*
 * Ties a collider to the physics world: enabling adds it, disabling or destroying removes it, and
 * setters called in between ask the world to reshape it. world_ is null while no world holds the
 * collider, and changes then only update the fields.
 */
#include "platform/physics/Collider2D.h"

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {

Collider2D::~Collider2D() {
    if (world_)
        world_->removeCollider(this, true);
}

void Collider2D::setTrigger(bool trigger) {
    if (trigger_ == trigger)
        return;
    trigger_ = trigger;
    shapeChanged();
}

void Collider2D::setOffset(Vec2 offset) {
    if (offset_ == offset)
        return;
    offset_ = offset;
    shapeChanged();
}

void Collider2D::setMaterial(float friction, float bounciness) {
    // Negative values become 0, so a friction of -0.5 is stored as 0.
    friction_ = friction < 0 ? 0 : friction;
    bounciness_ = bounciness < 0 ? 0 : bounciness;
    shapeChanged();
}

void Collider2D::shapeChanged() {
    if (world_)
        world_->reshape(this);
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
    return body_ ? body_->rigidbody : nullptr;
}

Collider2D* Collider2D::fromMessage(const std::any& arg) {
    // any_cast matches the exact stored type: a message holding a BoxCollider2D* yields null, so
    // senders must store a Collider2D*.
    if (auto* c = std::any_cast<Collider2D*>(&arg))
        return *c;
    return nullptr;
}

void Collider2D::onEnable() {
    PhysicsWorld* world = PhysicsWorld::current();
    // Without a world the collider stays enabled but unregistered.
    if (!world) {
        Log::warning("collider on " + gameObject()->name() + ": no physics world");
        return;
    }
    world->addCollider(this);
}

void Collider2D::onDisable() {
    if (world_)
        world_->removeCollider(this);
}

void Collider2D::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f = Fields::forBase(data);
    f.get("isTrigger", trigger_);
    f.getVec2("offset", offset_);
    f.get("friction", friction_);
    f.get("bounciness", bounciness_);
}

}  // namespace platform
