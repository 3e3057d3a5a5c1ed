#pragma once
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Object.h"
#include "platform/physics/Physics2D.h"

class b2World;
class b2Shape;

namespace platform {

class Collider2D;
class Rigidbody2D;
class GameObject;

// One Box2D body and the colliders it carries: a Rigidbody2D's, or the static body of one
// object's colliders. The user data of every Box2D body.
struct PhysicsBody;

// The 2D physics world on Box2D, an engine system. Each fixed step of the frame loop (after
// every component's fixedUpdate) it pushes moved transforms to their bodies, advances the
// simulation by the fixed step, writes moving bodies back to their transforms and then
// delivers the step's trigger and contact events. Box2D bodies are made and destroyed only
// outside its callbacks. Create it after the engine and destroy it before the engine.
//
// It watches the transforms of its bodies' objects and colliders' objects, so a sync looks
// only at bodies whose transforms (or layers) changed since the last one: level geometry
// that stays put costs nothing per step.
class PhysicsWorld final : public EngineSystem, private TransformWatcher {
public:
    explicit PhysicsWorld(Engine* engine = Engine::current());
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The most recently created world still alive, or nullptr.
    static PhysicsWorld* current();

    Vec2 gravity() const;
    void setGravity(Vec2 gravity);
    bool queriesHitTriggers = true;
    // Off: fixed steps leave the simulation alone (simulate() still advances it).
    bool autoSimulation = true;
    int velocityIterations = 8;
    int positionIterations = 3;

    void beginFrame() override;
    void fixedStep(float step) override;
    // One step of `step` seconds: sync, advance, write back, deliver events.
    void simulate(float step);
    void syncTransforms();

    Collider2D* overlapBox(Vec2 center, Vec2 size, float angleDegrees, LayerMask mask);
    size_t overlapBoxAll(Vec2 center, Vec2 size, float angleDegrees, LayerMask mask,
                         std::vector<Collider2D*>& results);
    Collider2D* overlapCircle(Vec2 center, float radius, LayerMask mask);
    size_t overlapCircleAll(Vec2 center, float radius, LayerMask mask,
                            std::vector<Collider2D*>& results);
    RaycastHit2D raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask);
    void raycastHits(const std::vector<Vec2>& origins, Vec2 direction, float distance,
                     LayerMask mask, std::vector<bool>& hits);

    size_t bodyCount() const { return bodies_.size(); }
    size_t colliderCount() const;

    // Used by the physics components.
    void addCollider(Collider2D* c);
    void removeCollider(Collider2D* c, bool silent = false);
    void reshape(Collider2D* c);
    void addRigidbody(Rigidbody2D* rb);
    void removeRigidbody(Rigidbody2D* rb, bool silent = false);
    void applySettings(Rigidbody2D* rb);

    class ContactListener;
    class ContactFilter;
    struct Event;
    struct Ray;
    struct RayCandidate;

private:
    PhysicsBody* bodyFor(Rigidbody2D* rb);
    PhysicsBody* staticHolder(GameObject* go);
    void destroyBody(PhysicsBody* body);
    void attach(Collider2D* c, PhysicsBody* body);
    void applyMass(PhysicsBody* body);
    void transformChanged(Transform& t) override;
    void watch(GameObject* go);
    void unwatch(GameObject* go);
    void syncBody(PhysicsBody& body, bool refilterAll);
    void writeBack();
    void deliverEvents();
    size_t overlapShape(const b2Shape& shape, LayerMask mask, std::vector<Collider2D*>* all,
                        Collider2D** first);

    Engine* engine_;
    PhysicsWorld* previous_;
    std::unique_ptr<ContactListener> listener_;
    std::unique_ptr<ContactFilter> filter_;
    std::unique_ptr<b2World> world_;
    std::vector<std::unique_ptr<PhysicsBody>> bodies_;
    std::unordered_map<const GameObject*, PhysicsBody*> holders_;
    std::vector<Event> events_;
    std::vector<Event> delivering_;
    std::vector<Collider2D*> scratch_;
    std::vector<Ray> rays_;
    std::vector<RayCandidate> rayCandidates_;
    std::vector<GameObject*> changed_;  // watched objects whose transforms changed, unsynced
    bool watchRefused_ = false;         // another world watches some object: compare all every sync
    std::vector<PhysicsBody*> stale_;   // bodies with a changed transform, unsynced
    uint32_t layersVersion_ = 0;
};

}  // namespace platform
