#pragma once
#include "platform/base/Math.h"
#include "platform/core/Component.h"

class b2Body;

namespace platform {

class PhysicsWorld;
struct PhysicsBody;

enum class ForceMode2D { Force, Impulse };

// A body the 2D physics moves: dynamic (forces, gravity, contacts) or kinematic (moves only by
// its velocity). The colliders on its object and below move with it. A body that does not
// take part in the simulation keeps its place, makes no contacts and answers no queries.
class Rigidbody2D final : public Component {
public:
    PLATFORM_COMPONENT(Rigidbody2D, Component)
    enum class BodyType { Dynamic, Kinematic, Static };

    ~Rigidbody2D() override;

    BodyType bodyType() const { return bodyType_; }
    void setBodyType(BodyType type);
    bool simulated() const { return simulated_; }
    void setSimulated(bool simulated);

    Vec2 velocity() const;
    void setVelocity(Vec2 v);
    float angularVelocity() const;  // degrees per second
    void setAngularVelocity(float degreesPerSecond);
    float gravityScale() const { return gravityScale_; }
    void setGravityScale(float scale);
    float mass() const { return mass_; }
    void setMass(float mass);
    float linearDrag() const { return linearDrag_; }
    void setLinearDrag(float drag);
    bool freezeRotation() const { return freezeRotation_; }
    void setFreezeRotation(bool freeze);

    // Force: over the next step; Impulse: a change of momentum now.
    void addForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
    void addTorque(float torque, ForceMode2D mode = ForceMode2D::Force);
    // Where the simulation holds the body (its object's position between steps).
    Vec2 position() const;
    // Whether colliders may hang on it now: enabled, on an active object, not being removed.
    bool acceptsColliders() const;

    void onEnable() override;
    void onDisable() override;
    void load(const nlohmann::json& data) override;
    static void registerType();

private:
    friend class PhysicsWorld;
    friend class Collider2D;
    void applySettings();

    BodyType bodyType_ = BodyType::Dynamic;
    bool simulated_ = true;
    float gravityScale_ = 1.0f;
    float mass_ = 1.0f;
    float linearDrag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool freezeRotation_ = false;
    Vec2 velocity_{};  // held while there is no body
    float angularVelocity_ = 0;
    Vec2 pendingForce_{};

    PhysicsWorld* world_ = nullptr;
    PhysicsBody* body_ = nullptr;
    bool leaving_ = false;  // being taken out of the world: colliders must not attach to it
};

}  // namespace platform
