#pragma once
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Layers.h"

namespace platform {

class Collider2D;
class Rigidbody2D;

// The first shape a ray meets: where, its surface normal there and how far along the ray.
struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Vec2 point{};
    Vec2 normal{};
    float distance = 0;
    float fraction = 0;  // of the ray's length
    explicit operator bool() const { return collider != nullptr; }
};

// What a solid contact message carries, seen from the receiving collider.
struct Collision2D {
    Collider2D* collider = nullptr;       // the other collider
    Collider2D* otherCollider = nullptr;  // the receiving object's own collider
    Rigidbody2D* rigidbody = nullptr;     // the other collider's body, if any
    Vec2 point{};                         // a contact point (enter only)
    Vec2 normal{};                        // from the other collider towards the receiver
    Vec2 relativeVelocity{};              // other's velocity minus the receiver's
};

// Queries and settings of the current physics world (platform/physics/PhysicsWorld.h), for game
// code. Queries see colliders on the layers of `mask` as they are now (layer, size, offset; moved
// transforms once synced: before every step and at the start of each frame). Every query
// answers nothing when no world exists.
class Physics2D {
public:
    static Vec2 gravity();
    static void setGravity(Vec2 gravity);
    // Whether queries report trigger colliders too (they do by default).
    static bool queriesHitTriggers();
    static void setQueriesHitTriggers(bool hit);

    static Collider2D* overlapBox(Vec2 center, Vec2 size, float angleDegrees,
                                  LayerMask mask = LayerMask::all());
    // Fills `results` (cleared first); returns the count.
    static size_t overlapBoxAll(Vec2 center, Vec2 size, float angleDegrees, LayerMask mask,
                                std::vector<Collider2D*>& results);
    static std::vector<Collider2D*> overlapBoxAll(Vec2 center, Vec2 size, float angleDegrees,
                                                  LayerMask mask = LayerMask::all());
    static Collider2D* overlapCircle(Vec2 center, float radius, LayerMask mask = LayerMask::all());
    static size_t overlapCircleAll(Vec2 center, float radius, LayerMask mask,
                                   std::vector<Collider2D*>& results);
    static std::vector<Collider2D*> overlapCircleAll(Vec2 center, float radius,
                                                     LayerMask mask = LayerMask::all());
    // The nearest hit along `direction` within `distance`. A ray that starts inside a shape
    // does not report that shape.
    static RaycastHit2D raycast(Vec2 origin, Vec2 direction, float distance = kDefaultRayLength,
                                LayerMask mask = LayerMask::all());

    // Whether each of several rays of one direction and length hits anything on the mask
    // (`hits[i]` for `origins[i]`): the answers of one raycast per origin, from one search of
    // the world for all of them.
    static void raycastHits(const std::vector<Vec2>& origins, Vec2 direction, float distance,
                            LayerMask mask, std::vector<bool>& hits);

    // Pushes moved transforms to the world now (queries in the same frame step see them).
    static void syncTransforms();

    static constexpr float kDefaultRayLength = 10000.0f;
};

// Registers Rigidbody2D, BoxCollider2D and CircleCollider2D for templates.
void registerPhysicsTypes();

}  // namespace platform
