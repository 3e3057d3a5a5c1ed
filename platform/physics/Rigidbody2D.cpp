/*
 * Keeps a rigid body's settings in plain fields and mirrors them to a Box2D body while the physics
 * world holds one. Setters store the value and then push it, so what is set before joining a world
 * is kept. onEnable joins the current world and onDisable leaves it; world_ and body_ are read
 * here but not assigned, as PhysicsWorld is a friend.
 */
#include "platform/physics/Rigidbody2D.h"

#include <cmath>

#include <box2d/box2d.h>
#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {
namespace {
constexpr float kRadToDeg = 1.0f / kDegToRad;
}

// Covers destruction while still registered, so the world is told to drop this pointer; true asks
// for a silent removal, unlike onDisable.
Rigidbody2D::~Rigidbody2D() {
    if (world_)
        world_->removeRigidbody(this, true);
}

void Rigidbody2D::applySettings() {
    if (world_)
        world_->applySettings(this);
}

void Rigidbody2D::setBodyType(BodyType type) {
    bodyType_ = type;
    applySettings();
}

void Rigidbody2D::setSimulated(bool simulated) {
    simulated_ = simulated;
    applySettings();
}

// The body's value wins when there is one, because the simulation changes it while velocity_ keeps
// the last value set.
Vec2 Rigidbody2D::velocity() const {
    if (!body_)
        return velocity_;
    const b2Vec2 v = body_->body->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::setVelocity(Vec2 v) {
    velocity_ = v;
    if (body_)
        body_->body->SetLinearVelocity({v.x, v.y});
}

float Rigidbody2D::angularVelocity() const {
    return body_ ? body_->body->GetAngularVelocity() * kRadToDeg : angularVelocity_;
}

void Rigidbody2D::setAngularVelocity(float degreesPerSecond) {
    angularVelocity_ = degreesPerSecond;
    if (body_)
        body_->body->SetAngularVelocity(degreesPerSecond * kDegToRad);
}

void Rigidbody2D::setGravityScale(float scale) {
    gravityScale_ = scale;
    applySettings();
}

void Rigidbody2D::setMass(float mass) {
    // The negated test refuses NaN too, and a refused mass leaves the old one. addForce divides by
    // mass_, so it must not become zero.
    if (!(mass > 0) || !std::isfinite(mass)) {
        Log::warning("rigid body on " + (gameObject() ? gameObject()->name() : std::string("?")) +
                     ": mass must be positive");
        return;
    }
    mass_ = mass;
    applySettings();
}

void Rigidbody2D::setLinearDrag(float drag) {
    linearDrag_ = drag < 0 ? 0 : drag;
    applySettings();
}

void Rigidbody2D::setFreezeRotation(bool freeze) {
    freezeRotation_ = freeze;
    applySettings();
}

void Rigidbody2D::addForce(Vec2 force, ForceMode2D mode) {
    // Without a body an impulse turns into velocity at once: 6 on a mass of 2 adds 3. A plain
    // force is summed in pendingForce_.
    if (!body_) {
        if (mode == ForceMode2D::Impulse)
            velocity_ = velocity_ + force * (1.0f / mass_);
        else
            pendingForce_ = pendingForce_ + force;
        return;
    }
    // Static and kinematic bodies do not respond to forces. The true below wakes a sleeping body.
    if (body_->body->GetType() != b2_dynamicBody)
        return;
    if (mode == ForceMode2D::Impulse)
        body_->body->ApplyLinearImpulseToCenter({force.x, force.y}, true);
    else
        body_->body->ApplyForceToCenter({force.x, force.y}, true);
}

void Rigidbody2D::addTorque(float torque, ForceMode2D mode) {
    if (!body_ || body_->body->GetType() != b2_dynamicBody)
        return;
    if (mode == ForceMode2D::Impulse)
        body_->body->ApplyAngularImpulse(torque, true);
    else
        body_->body->ApplyTorque(torque, true);
}

Vec2 Rigidbody2D::position() const {
    if (body_) {
        const b2Vec2 p = body_->body->GetPosition();
        return {p.x, p.y};
    }
    return gameObject() ? transform().position().xy() : Vec2{};
}

bool Rigidbody2D::acceptsColliders() const {
    return enabled() && !leaving_ && gameObject() && gameObject()->activeInHierarchy();
}

void Rigidbody2D::onEnable() {
    // Cleared before addRigidbody, or after an earlier disable acceptsColliders would still refuse
    // during that call.
    leaving_ = false;
    PhysicsWorld* world = PhysicsWorld::current();
    if (!world) {
        Log::warning("rigid body on " + gameObject()->name() + ": no physics world");
        return;
    }
    world->addRigidbody(this);
}

void Rigidbody2D::onDisable() {
    // Set before the removal, so acceptsColliders already answers no while the world takes the
    // body out.
    leaving_ = true;
    if (world_)
        world_->removeRigidbody(this);
}

void Rigidbody2D::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    if (!f.getEnum("bodyType", bodyType_,
                   {{"dynamic", BodyType::Dynamic},
                    {"kinematic", BodyType::Kinematic},
                    {"static", BodyType::Static}}))
        Log::warning("rigid body: unknown body type \"" + f.raw("bodyType").get<std::string>() +
                     "\", dynamic used");
    f.get("simulated", simulated_);
    f.get("gravityScale", gravityScale_);
    // Read into a local so that a zero or negative mass in the data leaves mass_ alone.
    float mass = mass_;
    f.get("mass", mass);
    if (mass > 0)
        mass_ = mass;
    f.get("linearDrag", linearDrag_);
    f.get("angularDrag", angularDrag_);
    f.get("freezeRotation", freezeRotation_);
    f.getVec2("velocity", velocity_);
}

void Rigidbody2D::registerType() {
    ComponentRegistry::add<Rigidbody2D>("Rigidbody2D");
}

}  // namespace platform
