#pragma once
#include <any>

#include "platform/base/Math.h"
#include "platform/core/Component.h"

class b2Fixture;

namespace platform {

class PhysicsWorld;
class Rigidbody2D;
struct PhysicsBody;

// Base of the 2D colliders: a shape on its object's layer that moves with its transform.
// It belongs to the nearest Rigidbody2D on its object or above; without one it is static
// level geometry. A trigger reports entries instead of pushing back.
//
// Events arrive after each physics step as messages to every component of the objects
// involved (and of the other collider's body object): "OnTriggerEnter2D" and
// "OnTriggerExit2D" carry the other `Collider2D*`; "OnCollisionEnter2D" and
// "OnCollisionExit2D" carry a `Collision2D` (platform/physics/Physics2D.h).
class Collider2D : public Component {
public:
    PLATFORM_COMPONENT(Collider2D, Component)
    enum class Shape { Box, Circle };

    ~Collider2D() override;

    virtual Shape shape() const = 0;

    bool isTrigger() const { return trigger_; }
    void setTrigger(bool trigger);
    // Centre of the shape relative to the object, in the object's local units.
    Vec2 offset() const { return offset_; }
    void setOffset(Vec2 offset);
    float friction() const { return friction_; }
    float bounciness() const { return bounciness_; }
    void setMaterial(float friction, float bounciness);

    // The body it moves with, or nullptr for static geometry.
    Rigidbody2D* attachedRigidbody() const;
    // Whether the physics world currently holds its shape.
    bool inWorld() const { return fixture_ != nullptr; }

    // The other collider carried by a trigger message, or nullptr.
    static Collider2D* fromMessage(const std::any& arg);

    void onEnable() override;
    void onDisable() override;
    void load(const nlohmann::json& data) override;

protected:
    // Rebuilds the shape in the world after a change of its geometry.
    void shapeChanged();

private:
    friend class PhysicsWorld;

    bool trigger_ = false;
    Vec2 offset_{};
    float friction_ = 0.4f;
    float bounciness_ = 0.0f;

    PhysicsWorld* world_ = nullptr;
    PhysicsBody* body_ = nullptr;
    b2Fixture* fixture_ = nullptr;
    int syncedLayer_ = 0;
    Vec3 syncedScale_{};
    Vec3 syncedLocal_{};  // x, y and angle (degrees) relative to the body's object
};

}  // namespace platform
