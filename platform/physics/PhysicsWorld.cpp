/*
 * Runs a Box2D world in step with the transforms of game objects. A step first pushes changed
 * transforms into the bodies, then lets Box2D move them, copies the new poses back and last sends
 * the recorded contacts as messages. Colliders hang as fixtures on the body of the nearest
 * accepting Rigidbody2D on their object or above, or else on a static body made for their object.
 * The fixtures' user data leads back to the colliders, which is how contacts, filtering and
 * queries find them.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include "platform/base/Log.h"
#include "platform/core/GameObject.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/Rigidbody2D.h"

namespace platform {
namespace {

// Each constructor saves the value it finds in previous_ and puts itself here; the destructor
// restores the saved one, so worlds can be nested.
PhysicsWorld* g_world = nullptr;
constexpr float kRadToDeg = 1.0f / kDegToRad;
// b2Distance works in floats, so shapes that just touch may come out a tiny distance apart.
// Anything below ten float epsilons counts as overlap.
constexpr float kOverlapTolerance = 10.0f * b2_epsilon;

// Gives null once a silent removal has zeroed the pointer, so callers check the result before they
// use it.
Collider2D* colliderOf(b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}

b2Vec2 toB2(Vec2 v) {
    return {v.x, v.y};
}
Vec2 fromB2(const b2Vec2& v) {
    return {v.x, v.y};
}

b2BodyType toB2(Rigidbody2D::BodyType t) {
    switch (t) {
        case Rigidbody2D::BodyType::Dynamic:
            return b2_dynamicBody;
        case Rigidbody2D::BodyType::Kinematic:
            return b2_kinematicBody;
        case Rigidbody2D::BodyType::Static:
            break;
    }
    return b2_staticBody;
}

// x, y and angle (degrees) of an object in the world.
Vec3 worldPose(const GameObject& go) {
    const Transform& t = go.transform();
    const Vec3 p = t.position();
    return {p.x, p.y, t.eulerAngles().z};
}

// A collider's pose relative to the object of the body it hangs on.
Vec3 localPose(const Collider2D& c, const GameObject& owner) {
    // Exact zeros for a collider on the body's own object, with no rounding from the trigonometry
    // below.
    if (c.gameObject() == &owner)
        return {};
    const Vec3 cp = worldPose(*c.gameObject());
    const Vec3 op = worldPose(owner);
    const float a = op.z * kDegToRad;
    const float dx = cp.x - op.x, dy = cp.y - op.y;
    const float ca = std::cos(a), sa = std::sin(a);
    // Turns the world offset back by the owner's angle. With the owner at (1, 1) turned by 90
    // degrees and the collider at (1, 3), dx is 0 and dy is 2, which gives (2, 0). The owner's
    // scale is not divided out: a Box2D body has none, so lengths in its frame are world lengths.
    return {ca * dx + sa * dy, -sa * dx + ca * dy, cp.z - op.z};
}

// Mirrored objects have a negative scale, but extents and radii must be positive. z is fixed at 0,
// so that a change of depth scale alone never counts as a change of shape in syncBody.
Vec3 absScale(const Collider2D& c) {
    const Vec3 s = c.gameObject()->transform().lossyScale();
    return {std::fabs(s.x), std::fabs(s.y), 0};
}

// The collider's shape in its body's frame, written into one of the two given shapes.
b2Shape* buildShape(const Collider2D& c, Vec3 local, Vec3 scale, b2PolygonShape& poly,
                    b2CircleShape& circle) {
    const float a = local.z * kDegToRad;
    const Vec2 off{c.offset().x * scale.x, c.offset().y * scale.y};
    const float ca = std::cos(a), sa = std::sin(a);
    // The offset is scaled first, then turned, then added to the local position. Offset (1, 0) at
    // scale (2, 1) with local pose (3, 0, 90 degrees) becomes (2, 0), is turned to (0, 2) and ends
    // at (3, 2).
    const b2Vec2 center{local.x + ca * off.x - sa * off.y, local.y + sa * off.x + ca * off.y};
    // Floor for radii and half extents, so that a size or scale of zero still gives Box2D a shape
    // with an area: a box of width 0 becomes 0.001 wide.
    constexpr float kMinExtent = 0.0005f;
    if (c.shape() == Collider2D::Shape::Circle) {
        const auto& cc = static_cast<const CircleCollider2D&>(c);
        circle.m_p = center;
        // A circle cannot turn into an ellipse, so the larger axis scale decides: radius 0.5 at
        // scale (2, 3) gives 1.5.
        circle.m_radius = std::max(kMinExtent, cc.radius() * std::max(scale.x, scale.y));
        return &circle;
    }
    // Whatever is not a Circle is taken for a box, so a new Shape value needs its own branch
    // before this cast.
    const auto& bc = static_cast<const BoxCollider2D&>(c);
    poly.SetAsBox(std::max(kMinExtent, bc.size().x * scale.x * 0.5f),
                  std::max(kMinExtent, bc.size().y * scale.y * 0.5f), center, a);
    return &poly;
}

// Whether two shapes overlap, judged on their true outlines (without Box2D's polygon skin).
bool shapesOverlap(const b2Shape& query, const b2Fixture& f) {
    b2DistanceInput in;
    in.proxyA.Set(&query, 0);
    in.proxyB.Set(f.GetShape(), 0);
    // Box2D gives polygons a small skin radius, which would report boxes that are still a gap
    // apart. Circles keep their radius, because there it is the real size of the shape.
    if (query.GetType() == b2Shape::e_polygon)
        in.proxyA.m_radius = 0;
    if (f.GetShape()->GetType() == b2Shape::e_polygon)
        in.proxyB.m_radius = 0;
    // The query shape is already built in world coordinates; the fixture's shape lies in its
    // body's frame and needs the body's transform.
    in.transformA.SetIdentity();
    in.transformB = f.GetBody()->GetTransform();
    in.useRadii = true;
    b2SimplexCache cache;
    // A count of zero tells b2Distance that there is no earlier result to start from; the cache is
    // not initialised otherwise.
    cache.count = 0;
    b2DistanceOutput out;
    b2Distance(&out, &cache, &in);
    return out.distance < kOverlapTolerance;
}

// The nearest enabled body up the hierarchy that colliders may attach to.
Rigidbody2D* nearestBody(GameObject* g) {
    // Starts at the object itself. A body that does not accept colliders is passed over and does
    // not end the search.
    for (; g; g = g->parent())
        if (auto* rb = g->getComponent<Rigidbody2D>(); rb && rb->acceptsColliders())
            return rb;
    return nullptr;
}

bool isWithin(const GameObject* g, const GameObject* root) {
    for (; g; g = g->parent())
        if (g == root)
            return true;
    return false;
}

}  // namespace

// One contact change, kept from Box2D's callback until deliverEvents. The colliders are held as
// Ref because either may be destroyed in between, which then shows as null.
struct PhysicsWorld::Event {
    enum class Kind { TriggerEnter, TriggerExit, CollisionEnter, CollisionExit };
    Kind kind;
    Ref<Collider2D> a, b;
    Vec2 point{}, normal{}, relativeVelocity{};  // normal from a to b; b's velocity minus a's
};

// Only records contacts and sends nothing. Box2D calls it from inside Step, where the world is
// locked and a message handler could not add or remove shapes. It is also called when a touching
// fixture is destroyed outside a step; such an exit waits in the list for the next delivery.
class PhysicsWorld::ContactListener final : public b2ContactListener {
public:
    explicit ContactListener(std::vector<Event>& events) : events_(events) {}
    void BeginContact(b2Contact* contact) override { record(contact, true); }
    void EndContact(b2Contact* contact) override { record(contact, false); }

private:
    void record(b2Contact* contact, bool begin) {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        Collider2D* a = colliderOf(fa);
        Collider2D* b = colliderOf(fb);
        if (!a || !b)
            return;
        Event e;
        e.a = a;
        e.b = b;
        if (fa->IsSensor() || fb->IsSensor()) {
            e.kind = begin ? Event::Kind::TriggerEnter : Event::Kind::TriggerExit;
        } else {
            e.kind = begin ? Event::Kind::CollisionEnter : Event::Kind::CollisionExit;
            b2WorldManifold wm;
            contact->GetWorldManifold(&wm);
            // With no contact points, as after two shapes have separated, Box2D leaves the world
            // manifold unset. Point and normal then keep their zeros.
            if (contact->GetManifold()->pointCount > 0) {
                e.point = fromB2(wm.points[0]);
                e.normal = fromB2(wm.normal);
            }
            e.relativeVelocity =
                fromB2(fb->GetBody()->GetLinearVelocity() - fa->GetBody()->GetLinearVelocity());
        }
        events_.push_back(e);
    }
    std::vector<Event>& events_;
};

// Contacts follow the layer collision matrix, read from the objects' layers as they are now.
class PhysicsWorld::ContactFilter final : public b2ContactFilter {
public:
    // Box2D asks this for a new pair and again after Refilter, not on every step. That is why
    // syncBody must refilter a fixture when its layer or the matrix has changed.
    bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
        Collider2D* a = colliderOf(fa);
        Collider2D* b = colliderOf(fb);
        return a && b && Layers::collides(a->gameObject()->layer(), b->gameObject()->layer());
    }
};

// ---- lifetime ----

PhysicsWorld::PhysicsWorld(Engine* engine)
    : engine_(engine),
      previous_(g_world),
      listener_(std::make_unique<ContactListener>(events_)),
      filter_(std::make_unique<ContactFilter>()),
      world_(std::make_unique<b2World>(b2Vec2(0, -9.81f))) {
    world_->SetContactListener(listener_.get());
    world_->SetContactFilter(filter_.get());
    // Objects are placed and moved by their transforms all the time: a sleeping body would
    // miss the entries of geometry that appears around it.
    world_->SetAllowSleeping(false);
    // syncTransforms compares against this version to notice later changes of the collision
    // matrix.
    layersVersion_ = Layers::version();
    g_world = this;
    if (engine_)
        engine_->addSystem(this);
}

// Cuts the links from the components to this world before the bodies go, so that colliders and
// rigidbodies that outlive it hold no pointers to freed records or fixtures.
PhysicsWorld::~PhysicsWorld() {
    world_->SetContactListener(nullptr);
    for (auto& body : bodies_) {
        unwatch(body->owner);
        for (Collider2D* c : body->colliders) {
            unwatch(c->gameObject());
            c->fixture_ = nullptr;
            c->body_ = nullptr;
            c->world_ = nullptr;
        }
        if (body->rigidbody) {
            body->rigidbody->body_ = nullptr;
            body->rigidbody->world_ = nullptr;
        }
    }
    bodies_.clear();
    world_.reset();
    // The engine is called only while it is still the current one, since this world may outlive
    // it.
    if (engine_ && Engine::current() == engine_)
        engine_->removeSystem(this);
    if (g_world == this)
        g_world = previous_;
}

PhysicsWorld* PhysicsWorld::current() {
    return g_world;
}

Vec2 PhysicsWorld::gravity() const {
    return fromB2(world_->GetGravity());
}
void PhysicsWorld::setGravity(Vec2 gravity) {
    world_->SetGravity(toB2(gravity));
}

size_t PhysicsWorld::colliderCount() const {
    size_t n = 0;
    for (auto& b : bodies_)
        n += b->colliders.size();
    return n;
}

// ---- bodies and colliders ----

PhysicsBody* PhysicsWorld::bodyFor(Rigidbody2D* rb) {
    // The body is made on first use. A collider enabled before its Rigidbody2D gets here through
    // addCollider, and addRigidbody then finds the body already made.
    if (rb->body_)
        return rb->body_;
    GameObject* go = rb->gameObject();
    const Vec3 pose = worldPose(*go);
    b2BodyDef def;
    def.type = toB2(rb->bodyType_);
    def.position.Set(pose.x, pose.y);
    def.angle = pose.z * kDegToRad;
    def.linearVelocity = toB2(rb->velocity_);
    def.angularVelocity = rb->angularVelocity_ * kDegToRad;
    def.linearDamping = rb->linearDrag_;
    def.angularDamping = rb->angularDrag_;
    def.fixedRotation = rb->freezeRotation_;
    def.gravityScale = rb->gravityScale_;
    def.enabled = rb->simulated_;

    // Owned through a pointer, so the record's address, which Box2D, the components and holders_
    // keep, stays the same when bodies_ grows or is reordered.
    auto record = std::make_unique<PhysicsBody>();
    PhysicsBody* body = record.get();
    def.userData.pointer = reinterpret_cast<uintptr_t>(body);
    body->body = world_->CreateBody(&def);
    body->rigidbody = rb;
    body->owner = go;
    body->lastPosition = {pose.x, pose.y};
    body->lastAngle = pose.z;
    body->index = bodies_.size();
    bodies_.push_back(std::move(record));
    watch(go);
    rb->body_ = body;
    rb->world_ = this;
    // A force requested before the body existed is applied once now. Box2D ignores it on a body
    // that is not dynamic, and it is cleared all the same.
    if (rb->pendingForce_.x != 0 || rb->pendingForce_.y != 0) {
        body->body->ApplyForceToCenter(toB2(rb->pendingForce_), true);
        rb->pendingForce_ = {};
    }

    // Colliders below that now belong to this body move over to it.
    std::vector<Collider2D*> moving;
    // Collected first and moved afterwards: removeCollider may destroy an emptied static body,
    // which would change bodies_ and the collider lists during this loop.
    for (auto& other : bodies_)
        if (other.get() != body)
            for (Collider2D* c : other->colliders)
                if (isWithin(c->gameObject(), go) && nearestBody(c->gameObject()) == rb)
                    moving.push_back(c);
    for (Collider2D* c : moving) {
        removeCollider(c);
        attach(c, body);
    }
    applyMass(body);
    return body;
}

// One static body per object, shared by its colliders: the first creates it, later ones find it in
// holders_, and removeCollider destroys it together with the last.
PhysicsBody* PhysicsWorld::staticHolder(GameObject* go) {
    if (auto it = holders_.find(go); it != holders_.end())
        return it->second;
    const Vec3 pose = worldPose(*go);
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position.Set(pose.x, pose.y);
    def.angle = pose.z * kDegToRad;
    auto record = std::make_unique<PhysicsBody>();
    PhysicsBody* body = record.get();
    def.userData.pointer = reinterpret_cast<uintptr_t>(body);
    body->body = world_->CreateBody(&def);
    body->owner = go;
    body->lastPosition = {pose.x, pose.y};
    body->lastAngle = pose.z;
    body->index = bodies_.size();
    bodies_.push_back(std::move(record));
    watch(go);
    holders_[go] = body;
    return body;
}

// Expects the colliders to be detached already, as nothing here clears their pointers to the body
// or its fixtures.
void PhysicsWorld::destroyBody(PhysicsBody* body) {
    unwatch(body->owner);
    // stale_ holds plain pointers, so a marked record has to leave it before it is freed.
    if (body->stale)
        std::erase(stale_, body);
    world_->DestroyBody(body->body);
    if (!body->rigidbody)
        holders_.erase(body->owner);
    const size_t i = body->index;
    // The last record takes the freed place, so indices stay without gaps. Of four bodies,
    // removing index 1 moves the fourth there, gives it index 1 and drops the last slot.
    if (i + 1 != bodies_.size()) {
        std::swap(bodies_[i], bodies_.back());
        bodies_[i]->index = i;
    }
    bodies_.pop_back();
}

void PhysicsWorld::attach(Collider2D* c, PhysicsBody* body) {
    const Vec3 local = localPose(*c, *body->owner);
    const Vec3 scale = absScale(*c);
    b2PolygonShape poly;
    b2CircleShape circle;
    b2FixtureDef def;
    // buildShape fills one of the two local shapes and returns it. CreateFixture clones it, so
    // they may go out of scope afterwards.
    def.shape = buildShape(*c, local, scale, poly, circle);
    // An equal density makes Box2D weigh the shapes by area, which settles the centre of mass and
    // the inertia; applyMass then scales the total to the rigidbody's mass.
    def.density = 1.0f;
    def.friction = c->friction_;
    def.restitution = c->bounciness_;
    def.isSensor = c->trigger_;
    def.userData.pointer = reinterpret_cast<uintptr_t>(c);
    c->fixture_ = body->body->CreateFixture(&def);
    c->body_ = body;
    c->world_ = this;
    // The state the world now holds. syncBody compares the live object against these three values
    // to find out what has to be updated.
    c->syncedLayer_ = c->gameObject()->layer();
    c->syncedScale_ = scale;
    c->syncedLocal_ = local;
    body->colliders.push_back(c);
    watch(c->gameObject());
    applyMass(body);
}

void PhysicsWorld::addCollider(Collider2D* c) {
    if (c->fixture_)
        return;
    Rigidbody2D* rb = nearestBody(c->gameObject());
    attach(c, rb ? bodyFor(rb) : staticHolder(c->gameObject()));
}

void PhysicsWorld::removeCollider(Collider2D* c, bool silent) {
    if (!c->fixture_)
        return;
    PhysicsBody* body = c->body_;
    // Destroying a fixture ends its contacts. With the pointer zeroed the listener skips them, so
    // no exit is recorded.
    if (silent)
        c->fixture_->GetUserData().pointer = 0;
    body->body->DestroyFixture(c->fixture_);
    std::erase(body->colliders, c);
    unwatch(c->gameObject());
    c->fixture_ = nullptr;
    c->body_ = nullptr;
    c->world_ = nullptr;
    // An emptied static body has no further use and goes at once. A rigidbody's body stays, even
    // without colliders, until removeRigidbody.
    if (!body->rigidbody && body->colliders.empty())
        destroyBody(body);
    else
        applyMass(body);
}

void PhysicsWorld::reshape(Collider2D* c) {
    if (!c->fixture_)
        return;
    PhysicsBody* body = c->body_;
    const Vec3 local = localPose(*c, *body->owner);
    const Vec3 scale = absScale(*c);
    // Changed in place, so that contacts in progress go on without a new entry.
    b2Shape* shape = c->fixture_->GetShape();
    b2PolygonShape poly;
    b2CircleShape circle;
    b2Shape* built = buildShape(*c, local, scale, poly, circle);
    if (shape->GetType() == b2Shape::e_polygon && built == &poly)
        *static_cast<b2PolygonShape*>(shape) = poly;
    else if (shape->GetType() == b2Shape::e_circle && built == &circle)
        *static_cast<b2CircleShape*>(shape) = circle;
    // Set on each call, so a new trigger flag or material reaches the fixture even when the
    // geometry is unchanged.
    c->fixture_->SetSensor(c->trigger_);
    c->fixture_->SetFriction(c->friction_);
    c->fixture_->SetRestitution(c->bounciness_);
    c->syncedScale_ = scale;
    c->syncedLocal_ = local;
    // Refreshes the broad-phase bounds of the body's shapes.
    body->body->SetTransform(body->body->GetPosition(), body->body->GetAngle());
    applyMass(body);
}

void PhysicsWorld::addRigidbody(Rigidbody2D* rb) {
    bodyFor(rb);
}

void PhysicsWorld::removeRigidbody(Rigidbody2D* rb, bool silent) {
    PhysicsBody* body = rb->body_;
    if (!body)
        return;
    // Saved while the body still exists, so that a body made later by bodyFor starts with the same
    // motion. Box2D's radians become the component's degrees.
    rb->velocity_ = fromB2(body->body->GetLinearVelocity());
    rb->angularVelocity_ = body->body->GetAngularVelocity() * kRadToDeg;
    // A copy, because the record and its list are gone by the time the colliders are added again
    // below.
    std::vector<Collider2D*> colliders = body->colliders;
    for (Collider2D* c : colliders) {
        if (silent)
            c->fixture_->GetUserData().pointer = 0;
        unwatch(c->gameObject());
        c->fixture_ = nullptr;
        c->body_ = nullptr;
        c->world_ = nullptr;
    }
    body->colliders.clear();
    // Were this left set, a later bodyFor would return the freed record instead of making a new
    // body.
    rb->body_ = nullptr;
    rb->world_ = nullptr;
    destroyBody(body);
    // After a silent removal the colliders stay out of the world and are not placed on another
    // body.
    if (silent)
        return;
    // Colliders left on active objects fall back to a body further up, or become static.
    for (Collider2D* c : colliders)
        if (c->isActiveAndEnabled() && c->gameObject()->activeInHierarchy())
            addCollider(c);
}

void PhysicsWorld::applySettings(Rigidbody2D* rb) {
    PhysicsBody* body = rb->body_;
    // Nothing is lost without a body: bodyFor reads the same fields when it creates one.
    if (!body)
        return;
    b2Body* b = body->body;
    if (b->GetType() != toB2(rb->bodyType_))
        b->SetType(toB2(rb->bodyType_));
    if (b->IsEnabled() != rb->simulated_)
        b->SetEnabled(rb->simulated_);
    b->SetGravityScale(rb->gravityScale_);
    b->SetLinearDamping(rb->linearDrag_);
    b->SetAngularDamping(rb->angularDrag_);
    if (b->IsFixedRotation() != rb->freezeRotation_)
        b->SetFixedRotation(rb->freezeRotation_);
    // Changing the type or the fixed rotation makes Box2D recompute the mass from the shapes, so
    // the rigidbody's own mass has to be set again.
    applyMass(body);
}

void PhysicsWorld::applyMass(PhysicsBody* body) {
    Rigidbody2D* rb = body->rigidbody;
    if (!rb || body->body->GetType() != b2_dynamicBody)
        return;
    constexpr float kMinMass = 1e-4f;
    // Starts from the mass Box2D derives from the shapes, so repeated calls do not scale an
    // already scaled value. A 2 by 2 box has mass 4 at density 1; for a rigidbody mass of 8 the
    // inertia is doubled as well and keeps fitting the shape.
    body->body->ResetMassData();
    b2MassData md;
    body->body->GetMassData(&md);
    const float mass = std::max(kMinMass, rb->mass_);
    // Keeps a mass of zero out of the division; the inertia then stays as it is.
    if (md.mass > 0)
        md.I *= mass / md.mass;
    md.mass = mass;
    body->body->SetMassData(&md);
}

// ---- stepping ----

void PhysicsWorld::beginFrame() {
    syncTransforms();
}

void PhysicsWorld::fixedStep(float step) {
    // With autoSimulation off the world advances only through direct calls of simulate.
    if (autoSimulation)
        simulate(step);
}

void PhysicsWorld::simulate(float step) {
    // The order matters. Transforms moved by game code go in first, or writeBack could overwrite
    // them with the body's older pose. Events go last, when Step has returned and the transforms
    // show its result, so handlers may change bodies and colliders.
    syncTransforms();
    world_->Step(step, velocityIterations, positionIterations);
    writeBack();
    deliverEvents();
}

// ---- watching transforms ----

void PhysicsWorld::watch(GameObject* go) {
    // Once a watch is refused, moves of that object may go unreported, so syncTransforms then
    // checks every body and not just the reported ones.
    if (!go->transform().watch(*this))
        watchRefused_ = true;
}

void PhysicsWorld::unwatch(GameObject* go) {
    // An object is watched once for the body it owns and once for each collider attached, so every
    // watch needs its matching unwatch. When the call reports true, the object also leaves the
    // list of pending changes.
    if (go->transform().unwatch(*this))
        std::erase(changed_, go);
}

void PhysicsWorld::transformChanged(Transform& t) {
    changed_.push_back(&t.gameObject());
}

// Stale bodies are synced in list order, as a sync of every body would: the order of SetTransform
// calls shapes Box2D's broad-phase tree and so the order of contacts and query results.
void PhysicsWorld::syncTransforms() {
    // Compared before the next line stores the new version. A changed matrix can affect any
    // existing pair, so all bodies are then synced and refiltered.
    const bool refilterAll = layersVersion_ != Layers::version();
    layersVersion_ = Layers::version();
    for (GameObject* go : changed_) {
        go->transform().takeChange();
        // The object's colliders (their bodies) and its own body, if it carries one.
        for (const auto& comp : go->components()) {
            PhysicsBody* body = nullptr;
            if (comp->is<Collider2D>()) {
                auto* c = static_cast<Collider2D*>(comp.get());
                body = c->world_ == this ? c->body_ : nullptr;
            } else if (comp->is<Rigidbody2D>()) {
                auto* rb = static_cast<Rigidbody2D*>(comp.get());
                body = rb->world_ == this ? rb->body_ : nullptr;
            }
            // Several objects and colliders can lead to the same body; the flag lets it into the
            // list once.
            if (body && !body->stale) {
                body->stale = true;
                stale_.push_back(body);
            }
        }
    }
    changed_.clear();
    // The walk over all bodies includes the marked ones and resets their flags, so stale_ can be
    // cleared either way.
    if (refilterAll || watchRefused_) {
        for (auto& body : bodies_)
            syncBody(*body, refilterAll);
    } else {
        std::sort(stale_.begin(), stale_.end(),
                  [](const PhysicsBody* a, const PhysicsBody* b) { return a->index < b->index; });
        for (PhysicsBody* body : stale_)
            syncBody(*body, false);
    }
    stale_.clear();
}

void PhysicsWorld::syncBody(PhysicsBody& body, bool refilterAll) {
    body.stale = false;
    const Vec3 pose = worldPose(*body.owner);
    // Compares exactly with the pose last exchanged. After a step writeBack stores the pose it
    // wrote, so movement that came from Box2D is not pushed back in as a change.
    if (pose.x != body.lastPosition.x || pose.y != body.lastPosition.y ||
        pose.z != body.lastAngle) {
        body.body->SetTransform({pose.x, pose.y}, pose.z * kDegToRad);
        body.lastPosition = {pose.x, pose.y};
        body.lastAngle = pose.z;
    }
    for (size_t i = 0; i < body.colliders.size(); ++i) {
        Collider2D* c = body.colliders[i];
        const int layer = c->gameObject()->layer();
        if (refilterAll || layer != c->syncedLayer_) {
            c->syncedLayer_ = layer;
            c->fixture_->Refilter();
        }
        // A collider on the owner itself has a local pose of zero, so only its scale can differ.
        // One on a child is also rebuilt when it has moved or turned relative to the body.
        if (absScale(*c) != c->syncedScale_ ||
            (c->gameObject() != body.owner && localPose(*c, *body.owner) != c->syncedLocal_))
            reshape(c);
    }
}

void PhysicsWorld::writeBack() {
    for (auto& body : bodies_) {
        Rigidbody2D* rb = body->rigidbody;
        b2Body* b = body->body;
        if (!rb || b->GetType() == b2_staticBody || !b->IsEnabled())
            continue;
        const Vec2 p = fromB2(b->GetPosition());
        const float angle = b->GetAngle() * kRadToDeg;
        // With frozen rotation the angle is left alone: converting degrees to radians and back can
        // differ by rounding and would look like a turn.
        const bool turned = !rb->freezeRotation_ && angle != body->lastAngle;
        if (p == body->lastPosition && !turned)
            continue;
        Transform& t = body->owner->transform();
        // Box2D knows only x and y, so the object keeps its depth.
        t.setPosition({p.x, p.y, t.position().z});
        if (turned) {
            const Vec3 e = t.eulerAngles();
            t.setEulerAngles({e.x, e.y, angle});
        }
        // Read back instead of storing p and angle, since the transform may return slightly
        // different values than were set. syncBody compares with what worldPose returns and would
        // otherwise push the pose in again.
        const Vec3 now = worldPose(*body->owner);
        body->lastPosition = {now.x, now.y};
        body->lastAngle = now.z;
    }
}

void PhysicsWorld::deliverEvents() {
    // Handlers can cause new contact events, for example by removing a collider. Those go into the
    // swapped-in list and wait for the next delivery, while the list walked here stays as it is.
    delivering_.swap(events_);
    auto notify = [](Collider2D* self, const char* name, const std::any& arg) {
        GameObject* go = self->gameObject();
        Rigidbody2D* rb = self->attachedRigidbody();
        go->sendMessage(name, arg);
        if (rb && rb->gameObject() != go)
            rb->gameObject()->sendMessage(name, arg);
    };
    for (const Event& e : delivering_) {
        Collider2D* a = e.a.get();
        Collider2D* b = e.b.get();
        if (!a || !b)
            continue;
        const bool enter =
            e.kind == Event::Kind::TriggerEnter || e.kind == Event::Kind::CollisionEnter;
        // An enter is dropped if either side was disabled since the contact. An exit still goes
        // out, so a receiver that counts its contacts can count them down.
        if (enter && (!a->isActiveAndEnabled() || !b->isActiveAndEnabled()))
            continue;
        if (e.kind == Event::Kind::TriggerEnter || e.kind == Event::Kind::TriggerExit) {
            const char* name = enter ? "OnTriggerEnter2D" : "OnTriggerExit2D";
            notify(a, name, std::any(b));
            // The first handler may have destroyed either collider, so both are fetched again
            // before the second message.
            if ((b = e.b.get()) && (a = e.a.get()))
                notify(b, name, std::any(a));
            continue;
        }
        const char* name = enter ? "OnCollisionEnter2D" : "OnCollisionExit2D";
        // The event's normal runs from a to b and its velocity is b's minus a's, so a gets the
        // normal reversed and b the velocity. If a falls at (0, -3) onto a resting b, the event
        // holds normal (0, -1) and velocity (0, 3). a receives (0, 1) and (0, 3), b receives (0,
        // -1) and (0, -3).
        Collision2D toA{
            b, a, b->attachedRigidbody(), e.point, e.normal * -1.0f, e.relativeVelocity};
        notify(a, name, std::any(toA));
        if ((b = e.b.get()) && (a = e.a.get())) {
            Collision2D toB{a,       b,        a->attachedRigidbody(),
                            e.point, e.normal, e.relativeVelocity * -1.0f};
            notify(b, name, std::any(toB));
        }
    }
    delivering_.clear();
}

// ---- queries ----

namespace {

// Box2D reports fixtures whose broad-phase bounds meet the query's, and those bounds are larger
// than the shapes, so each one is tested exactly. Which collider comes first follows the search
// tree, not the distance.
class OverlapCallback final : public b2QueryCallback {
public:
    OverlapCallback(const b2Shape& shape, LayerMask mask, bool triggers,
                    std::vector<Collider2D*>* all)
        : shape_(shape), mask_(mask), triggers_(triggers), all_(all) {}

    bool ReportFixture(b2Fixture* f) override {
        Collider2D* c = colliderOf(f);
        if (!c || (!triggers_ && f->IsSensor()) || !mask_.contains(c->gameObject()->layer()) ||
            !shapesOverlap(shape_, *f))
            return true;
        ++count;
        if (!first)
            first = c;
        if (all_)
            all_->push_back(c);
        return all_ != nullptr;  // a first-hit query stops here
    }

    Collider2D* first = nullptr;
    size_t count = 0;

private:
    const b2Shape& shape_;
    LayerMask mask_;
    bool triggers_;
    std::vector<Collider2D*>* all_;
};

class RayCallback final : public b2RayCastCallback {
public:
    RayCallback(LayerMask mask, bool triggers) : mask_(mask), triggers_(triggers) {}

    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal,
                        float fraction) override {
        Collider2D* c = colliderOf(f);
        if (!c || (!triggers_ && f->IsSensor()) || !mask_.contains(c->gameObject()->layer()))
            return -1;  // pass through
        // Overwrites without comparing, because the returned fraction shortens the ray: after a
        // hit at 0.6 one at 0.4 replaces it, and a shape at 0.8 no longer counts.
        hit.collider = c;
        hit.point = fromB2(point);
        hit.normal = fromB2(normal);
        hit.fraction = fraction;
        return fraction;  // only nearer hits from now on
    }

    RaycastHit2D hit;

private:
    LayerMask mask_;
    bool triggers_;
};

}  // namespace

size_t PhysicsWorld::overlapShape(const b2Shape& shape, LayerMask mask,
                                  std::vector<Collider2D*>* all, Collider2D** first) {
    // Callers build the shape in world coordinates, so its bounds need no transform. Without a
    // list to fill, the count returned is at most 1.
    b2Transform identity;
    identity.SetIdentity();
    b2AABB aabb;
    shape.ComputeAABB(&aabb, identity, 0);
    OverlapCallback cb(shape, mask, queriesHitTriggers, all);
    world_->QueryAABB(&cb, aabb);
    if (first)
        *first = cb.first;
    return cb.count;
}

namespace {
bool validBox(Vec2 size) {
    // NaN fails the comparison with zero, and infinity is caught by isfinite.
    if (size.x > 0 && size.y > 0 && std::isfinite(size.x) && std::isfinite(size.y))
        return true;
    Log::warning("overlap box: size must be positive");
    return false;
}
bool validRadius(float r) {
    if (r > 0 && std::isfinite(r))
        return true;
    Log::warning("overlap circle: radius must be positive");
    return false;
}
}  // namespace

Collider2D* PhysicsWorld::overlapBox(Vec2 center, Vec2 size, float angleDegrees, LayerMask mask) {
    if (!validBox(size))
        return nullptr;
    b2PolygonShape box;
    // SetAsBox takes half extents: size (2, 4) is passed as 1 and 2.
    box.SetAsBox(size.x * 0.5f, size.y * 0.5f, toB2(center), angleDegrees * kDegToRad);
    Collider2D* first = nullptr;
    overlapShape(box, mask, nullptr, &first);
    return first;
}

size_t PhysicsWorld::overlapBoxAll(Vec2 center, Vec2 size, float angleDegrees, LayerMask mask,
                                   std::vector<Collider2D*>& results) {
    // Cleared before the size check, so that a refused query leaves no old results behind.
    results.clear();
    if (!validBox(size))
        return 0;
    b2PolygonShape box;
    box.SetAsBox(size.x * 0.5f, size.y * 0.5f, toB2(center), angleDegrees * kDegToRad);
    return overlapShape(box, mask, &results, nullptr);
}

Collider2D* PhysicsWorld::overlapCircle(Vec2 center, float radius, LayerMask mask) {
    if (!validRadius(radius))
        return nullptr;
    b2CircleShape circle;
    circle.m_p = toB2(center);
    circle.m_radius = radius;
    Collider2D* first = nullptr;
    overlapShape(circle, mask, nullptr, &first);
    return first;
}

size_t PhysicsWorld::overlapCircleAll(Vec2 center, float radius, LayerMask mask,
                                      std::vector<Collider2D*>& results) {
    results.clear();
    if (!validRadius(radius))
        return 0;
    b2CircleShape circle;
    circle.m_p = toB2(center);
    circle.m_radius = radius;
    return overlapShape(circle, mask, &results, nullptr);
}

RaycastHit2D PhysicsWorld::raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask) {
    const float len = direction.length();
    // Written as a negated comparison so that NaN is refused too; a test for len <= 0 would let it
    // through.
    if (!(len > 0) || !(distance > 0) || !std::isfinite(distance)) {
        Log::warning("raycast: direction and distance must be non-zero and finite");
        return {};
    }
    // The length of direction does not matter: (3, 4) has length 5, so a distance of 10 gives the
    // factor 2 and an end point (6, 8) from the origin.
    const Vec2 end = origin + direction * (distance / len);
    RayCallback cb(mask, queriesHitTriggers);
    world_->RayCast(&cb, toB2(origin), toB2(end));
    // The ray is exactly `distance` long, so a fraction of 0.25 on a ray of 10 means 2.5. Without
    // a hit both stay 0 and the collider is null.
    cb.hit.distance = cb.hit.fraction * distance;
    return cb.hit;
}

struct PhysicsWorld::RayCandidate {
    b2AABB bounds;
    b2Fixture* fixture;
    int32 child;
};
struct PhysicsWorld::Ray {
    b2RayCastInput input;
    b2AABB bounds;
};

namespace {

// The fixtures on the mask that a query of an area reports, with each child's bounds grown by
// the broad phase's own margin.
class CandidateCallback final : public b2QueryCallback {
public:
    using Candidate = PhysicsWorld::RayCandidate;
    CandidateCallback(LayerMask mask, bool triggers, std::vector<Candidate>& out)
        : mask_(mask), triggers_(triggers), out_(out) {}

    bool ReportFixture(b2Fixture* f) override {
        Collider2D* c = colliderOf(f);
        if (!c || (!triggers_ && f->IsSensor()) || !mask_.contains(c->gameObject()->layer()))
            return true;
        const b2Vec2 margin(b2_aabbExtension, b2_aabbExtension);
        for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child) {
            b2AABB bounds = f->GetAABB(child);
            bounds.lowerBound -= margin;
            bounds.upperBound += margin;
            out_.push_back({bounds, f, child});
        }
        // The search always goes on, since a candidate useless to one ray may be the one another
        // ray hits.
        return true;
    }

private:
    LayerMask mask_;
    bool triggers_;
    std::vector<Candidate>& out_;
};

}  // namespace

// One query over the bounds of all the rays; each ray then tests the shapes whose bounds (with
// the margin) it meets, with the same input as a single raycast. A ray hits when some accepted
// shape's own test says so: which shapes the tree hands over, and in what order, never changes
// that (every shape a ray hits lies well inside the bounds both searches use, and before its
// first accepted hit a single raycast tests every shape with the whole ray).
void PhysicsWorld::raycastHits(const std::vector<Vec2>& origins, Vec2 direction, float distance,
                               LayerMask mask, std::vector<bool>& hits) {
    // Filled before the checks, so refused input also leaves one false per origin.
    hits.assign(origins.size(), false);
    if (origins.empty())
        return;
    const float len = direction.length();
    if (!(len > 0) || !(distance > 0) || !std::isfinite(distance)) {
        Log::warning("raycast: direction and distance must be non-zero and finite");
        return;
    }
    const Vec2 along = direction * (distance / len);
    // Member storage, reused from call to call to save allocations. Entries left from earlier
    // calls do no harm, as the loop below sets every field of each ray.
    std::vector<Ray>& rays = rays_;
    rays.resize(origins.size());
    b2AABB all;
    for (size_t i = 0; i < origins.size(); ++i) {
        Ray& r = rays[i];
        r.input.p1 = toB2(origins[i]);
        r.input.p2 = toB2(origins[i] + along);
        r.input.maxFraction = 1.0f;
        const b2Vec2 t = r.input.p1 + r.input.maxFraction * (r.input.p2 - r.input.p1);
        // A ray may run left or down, so the corners are sorted per axis: from (5, 0) to (2, 1)
        // the bounds are (2, 0) and (5, 1).
        r.bounds.lowerBound = b2Min(r.input.p1, t);
        r.bounds.upperBound = b2Max(r.input.p1, t);
        // The combined bounds have no initial value, so the first ray supplies it.
        if (i == 0)
            all = r.bounds;
        else
            all.Combine(r.bounds);
    }
    std::vector<RayCandidate>& candidates = rayCandidates_;
    candidates.clear();
    CandidateCallback cb(mask, queriesHitTriggers, candidates);
    world_->QueryAABB(&cb, all);
    for (size_t i = 0; i < rays.size(); ++i) {
        const Ray& r = rays[i];
        for (const auto& c : candidates) {
            // A cheap test of bounds that spares the exact ray test for shapes far from this ray,
            // as the shared query covers the area of all rays together.
            if (!b2TestOverlap(c.bounds, r.bounds))
                continue;
            b2RayCastOutput out;
            if (c.fixture->RayCast(&out, r.input, c.child)) {
                hits[i] = true;
                break;
            }
        }
    }
}

}  // namespace platform
