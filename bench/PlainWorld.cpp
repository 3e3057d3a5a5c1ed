/*
 * Builds a second Box2D world from the game's and replays recorded work on it. The constructor
 * copies settings, bodies and fixtures and remembers each body's starting state, which restore()
 * puts back so that step() can run again from the same poses. Layers are looked up once, during
 * the copy, and stored as plain numbers in the new fixtures, so the contact filter touches no game
 * object while stepping. step() and ask() call functions that the tap intercepts, so both hold a
 * PassThrough while they run.
 */
#include "bench/PlainWorld.h"

#include <box2d/b2_body.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world_callbacks.h>

#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/physics/Collider2D.h"

namespace bench {
namespace {

// Only for fixtures of the copied world, whose user data is the layer number itself. In the game's
// world the same field holds a collider's address.
int layerOf(b2Fixture& f) {
    return static_cast<int>(f.GetUserData().pointer);
}

// Box2D gives a fixture's user data only through a non-const fixture.
uintptr_t userData(const b2Fixture& f) {
    return const_cast<b2Fixture&>(f).GetUserData().pointer;
}

}  // namespace

// The game's layer matrix, read from each fixture's layer (kept in its user data).
class PlainWorld::Filter final : public b2ContactFilter {
public:
    // This replaces Box2D's default test of category, mask and group, so the filter data copied to
    // each fixture does not decide which pairs collide.
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        return platform::Layers::collides(layerOf(*a), layerOf(*b));
    }
};

// Trigger and contact events, only counted: any game needs them.
class PlainWorld::Listener final : public b2ContactListener {
public:
    explicit Listener(uint64_t& begun) : begun_(begun) {}
    void BeginContact(b2Contact*) override { ++begun_; }

private:
    uint64_t& begun_;
};

// The world keeps bare pointers to the filter and the listener. Both are declared before world_ in
// the class, so they are built before it and destroyed after it.
PlainWorld::PlainWorld(const b2World& game, const std::unordered_set<const void*>& colliders)
    : filter_(std::make_unique<Filter>()),
      listener_(std::make_unique<Listener>(contactsBegun)),
      world_(game.GetGravity()) {
    world_.SetContactFilter(filter_.get());
    world_.SetContactListener(listener_.get());
    world_.SetAllowSleeping(game.GetAllowSleeping());
    world_.SetWarmStarting(game.GetWarmStarting());
    world_.SetContinuousPhysics(game.GetContinuousPhysics());
    world_.SetSubStepping(game.GetSubStepping());
    for (const b2Body* b = game.GetBodyList(); b; b = b->GetNext()) {
        b2BodyDef d;
        d.type = b->GetType();
        d.position = b->GetPosition();
        d.angle = b->GetAngle();
        d.linearVelocity = b->GetLinearVelocity();
        d.angularVelocity = b->GetAngularVelocity();
        d.linearDamping = b->GetLinearDamping();
        d.angularDamping = b->GetAngularDamping();
        d.allowSleep = b->IsSleepingAllowed();
        d.awake = b->IsAwake();
        d.fixedRotation = b->IsFixedRotation();
        d.bullet = b->IsBullet();
        d.enabled = b->IsEnabled();
        d.gravityScale = b->GetGravityScale();
        b2Body* copy = world_.CreateBody(&d);
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            b2FixtureDef fd;
            // CreateFixture clones the shape, so the definition may point at the game's own shape
            // and the two worlds share nothing afterwards.
            fd.shape = f->GetShape();
            fd.friction = f->GetFriction();
            fd.restitution = f->GetRestitution();
            fd.restitutionThreshold = f->GetRestitutionThreshold();
            fd.density = f->GetDensity();
            fd.isSensor = f->IsSensor();
            fd.filter = f->GetFilterData();
            // The address may belong to a collider that is no longer alive, so it is only compared
            // until the set of live ones confirms it. Fixtures that fail the test get layer 0 and
            // are counted in unknownLayers.
            const auto* c = reinterpret_cast<const platform::Collider2D*>(userData(*f));
            int layer = 0;
            if (c && colliders.count(c))
                layer = c->gameObject()->layer();
            else
                ++unknownLayers;
            fd.userData.pointer = static_cast<uintptr_t>(layer);
            copy->CreateFixture(&fd);
            ++fixtures;
            sensors += f->IsSensor() ? 1 : 0;
        }
        // Creating a fixture with density recomputes the body's mass, so the game's mass, centre
        // and inertia are written after the last fixture. Box2D ignores SetMassData on bodies that
        // are not dynamic.
        if (d.type == b2_dynamicBody) {
            b2MassData mass;
            b->GetMassData(&mass);
            copy->SetMassData(&mass);
        }
        ++bodies;
        dynamicBodies += d.type == b2_dynamicBody ? 1 : 0;
        staticBodies += d.type == b2_staticBody ? 1 : 0;
        kinematicBodies += d.type == b2_kinematicBody ? 1 : 0;
        poses_.push_back({copy, d.position, d.angle, d.linearVelocity, d.angularVelocity, d.awake});
    }
}

PlainWorld::~PlainWorld() = default;

namespace {
// Its own calls are not the game's: the tap lets them through uncounted.
struct PassThrough {
    // The destructor switches the flag off instead of putting back its former value. Guards must
    // therefore not be nested: the end of an inner one would make the rest of the outer one's
    // calls count.
    PassThrough() { Box2dTap::passThrough(true); }
    ~PassThrough() { Box2dTap::passThrough(false); }
};
}  // namespace

// Brings back transforms, velocities and the awake flag only; contactsBegun goes on counting
// across restores.
void PlainWorld::restore() {
    for (const Pose& p : poses_) {
        p.body->SetTransform(p.position, p.angle);
        p.body->SetLinearVelocity(p.velocity);
        p.body->SetAngularVelocity(p.spin);
        // The awake flag comes last: setting a velocity other than zero wakes a body, and putting
        // a body to sleep clears its velocities.
        p.body->SetAwake(p.awake);
    }
}

void PlainWorld::step(float seconds, int velocityIterations, int positionIterations) {
    PassThrough unseen;
    world_.Step(seconds, velocityIterations, positionIterations);
}

namespace {

// A box query as a plain Box2D user writes it: the tree's candidates, each tested against the
// box, stopping where the game's query stopped.
class BoxQuery final : public b2QueryCallback {
public:
    // A query that the game stopped after 3 reports gets a limit of 3; -1 means that it ran to its
    // end. SetAsBox takes half sizes, so a box from 1 to 4 gives 1.5.
    BoxQuery(const TapQuery& q) : limit_(q.stopped ? q.reports : -1) {
        const b2Vec2 half = 0.5f * (q.box.upperBound - q.box.lowerBound);
        box_.SetAsBox(half.x, half.y, q.box.GetCenter(), 0);
        identity_.SetIdentity();
    }
    bool ReportFixture(b2Fixture* f) override {
        ++seen_;
        // The tree compares enlarged bounding boxes, so a candidate may lie outside the query box;
        // the exact test decides whether it adds to `found`.
        if (b2TestOverlap(&box_, 0, f->GetShape(), 0, identity_, f->GetBody()->GetTransform()))
            ++found;
        // The limit counts candidates, not matches, as the recorded number did. With a limit of 3
        // the third call returns false and ends the query.
        return limit_ < 0 || seen_ < limit_;
    }
    size_t found = 0;

private:
    b2PolygonShape box_;
    b2Transform identity_;
    int limit_;
    int seen_ = 0;
};

// The nearest hit of a ray.
class NearestRay final : public b2RayCastCallback {
public:
    float ReportFixture(b2Fixture*, const b2Vec2&, const b2Vec2&, float fraction) override {
        nearest = fraction;
        // Returning the fraction cuts the ray off at this hit, so later reports can only be as
        // near or nearer and the last one stored is the nearest. With no hit the value stays 1.
        return fraction;
    }
    float nearest = 1;
};

}  // namespace

size_t PlainWorld::ask(const TapFrame& frame) {
    PassThrough unseen;
    size_t found = 0;
    for (const TapQuery& q : frame.queries) {
        BoxQuery cb(q);
        world_.QueryAABB(&cb, q.box);
        found += cb.found;
    }
    for (const TapRay& r : frame.rays) {
        NearestRay cb;
        world_.RayCast(&cb, r.from, r.to);
        found += cb.nearest < 1 ? 1 : 0;
    }
    return found;
}

}  // namespace bench
