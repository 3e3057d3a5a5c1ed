/*
 * Static front for game code: settings, queries and the transform sync look up
 * PhysicsWorld::current() on each call and pass the work on, so no world pointer is kept here
 * between calls. Without a world the setters do nothing and the queries give an empty answer. The
 * overloads that return a vector run through those that fill the caller's vector, so both give the
 * same colliders. registerPhysicsTypes stands apart and needs no world.
 */
#include "platform/physics/Physics2D.h"

#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"

namespace platform {

Vec2 Physics2D::gravity() {
    PhysicsWorld* w = PhysicsWorld::current();
    return w ? w->gravity() : Vec2{};
}

void Physics2D::setGravity(Vec2 gravity) {
    if (PhysicsWorld* w = PhysicsWorld::current())
        w->setGravity(gravity);
}

bool Physics2D::queriesHitTriggers() {
    PhysicsWorld* w = PhysicsWorld::current();
    return w ? w->queriesHitTriggers : true;
}

void Physics2D::setQueriesHitTriggers(bool hit) {
    // With no world the value is dropped, and the getter goes on answering true.
    if (PhysicsWorld* w = PhysicsWorld::current())
        w->queriesHitTriggers = hit;
}

Collider2D* Physics2D::overlapBox(Vec2 center, Vec2 size, float angleDegrees, LayerMask mask) {
    PhysicsWorld* w = PhysicsWorld::current();
    return w ? w->overlapBox(center, size, angleDegrees, mask) : nullptr;
}

size_t Physics2D::overlapBoxAll(Vec2 center, Vec2 size, float angleDegrees, LayerMask mask,
                                std::vector<Collider2D*>& results) {
    // Cleared before the world is looked up, so that a reused vector keeps no colliders of an
    // earlier query when no world exists.
    results.clear();
    PhysicsWorld* w = PhysicsWorld::current();
    return w ? w->overlapBoxAll(center, size, angleDegrees, mask, results) : 0;
}

std::vector<Collider2D*> Physics2D::overlapBoxAll(Vec2 center, Vec2 size, float angleDegrees,
                                                  LayerMask mask) {
    std::vector<Collider2D*> out;
    overlapBoxAll(center, size, angleDegrees, mask, out);
    return out;
}

Collider2D* Physics2D::overlapCircle(Vec2 center, float radius, LayerMask mask) {
    PhysicsWorld* w = PhysicsWorld::current();
    return w ? w->overlapCircle(center, radius, mask) : nullptr;
}

size_t Physics2D::overlapCircleAll(Vec2 center, float radius, LayerMask mask,
                                   std::vector<Collider2D*>& results) {
    results.clear();
    PhysicsWorld* w = PhysicsWorld::current();
    return w ? w->overlapCircleAll(center, radius, mask, results) : 0;
}

std::vector<Collider2D*> Physics2D::overlapCircleAll(Vec2 center, float radius, LayerMask mask) {
    std::vector<Collider2D*> out;
    overlapCircleAll(center, radius, mask, out);
    return out;
}

RaycastHit2D Physics2D::raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask) {
    PhysicsWorld* w = PhysicsWorld::current();
    return w ? w->raycast(origin, direction, distance, mask) : RaycastHit2D{};
}

void Physics2D::raycastHits(const std::vector<Vec2>& origins, Vec2 direction, float distance,
                            LayerMask mask, std::vector<bool>& hits) {
    // Without a world the vector still gets one false per origin, so that hits[i] can be read for
    // each origin: three origins give three times false.
    if (PhysicsWorld* w = PhysicsWorld::current())
        w->raycastHits(origins, direction, distance, mask, hits);
    else
        hits.assign(origins.size(), false);
}

void Physics2D::syncTransforms() {
    if (PhysicsWorld* w = PhysicsWorld::current())
        w->syncTransforms();
}

void registerPhysicsTypes() {
    Rigidbody2D::registerType();
    BoxCollider2D::registerType();
    CircleCollider2D::registerType();
}

}  // namespace platform
