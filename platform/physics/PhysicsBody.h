#pragma once
#include <vector>

#include "platform/base/Math.h"

class b2Body;

namespace platform {

class Collider2D;
class GameObject;
class Rigidbody2D;

// One Box2D body and the colliders it carries: a Rigidbody2D's body, or the static body of
// one object's colliders. Used by the physics world and its components only.
struct PhysicsBody {
    b2Body* body = nullptr;
    Rigidbody2D* rigidbody = nullptr;  // nullptr: the static body of `owner`'s colliders
    GameObject* owner = nullptr;
    Vec2 lastPosition{};  // the pose last exchanged with the owner's transform
    float lastAngle = 0;  // degrees
    size_t index = 0;     // in the world's body list
    bool stale = false;   // a transform it depends on changed since the last sync
    std::vector<Collider2D*> colliders;
};

}  // namespace platform
