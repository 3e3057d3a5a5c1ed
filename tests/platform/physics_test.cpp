/*
 * Drives a PhysicsWorld through engine frames and checks the messages, queries and positions that
 * come out. Objects are built from a collider with or without a Rigidbody2D, and a ContactLog on
 * them turns physics messages into strings that a test compares after some frames. Queries through
 * Physics2D read the same world, so many tests move or change a collider and then probe the place
 * where it should now be. Transform changes reach the world through syncTransforms or the start of
 * a frame. The layer matrix and the query settings are static state shared by the tests, while the
 * fixture makes a new world for each one.
 */
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/core/Layers.h"
#include "platform/core/Template.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"

using namespace platform;

namespace {

constexpr int kPlayer = 8;
constexpr int kGround = 10;
constexpr int kOtherGround = 11;
constexpr int kRemovedFloor = 18;

// Writes every physics message its object receives as "<kind>:<other object>".
class ContactLog : public Component {
public:
    PLATFORM_COMPONENT(ContactLog, Component)
    std::vector<std::string> lines;

    ContactLog() {
        // A message without a collider is logged as "?", so the test fails on the text instead of
        // on a null pointer.
        auto other = [](const std::any& a) {
            Collider2D* c = Collider2D::fromMessage(a);
            return c ? c->gameObject()->name() : std::string("?");
        };
        onMessage("OnTriggerEnter2D",
                  [this, other](const std::any& a) { lines.push_back("enter:" + other(a)); });
        onMessage("OnTriggerExit2D",
                  [this, other](const std::any& a) { lines.push_back("exit:" + other(a)); });
        onMessage("OnCollisionEnter2D", [this](const std::any& a) {
            // The cast is by reference and throws std::bad_any_cast if the message carries another
            // type.
            const auto& c = std::any_cast<const Collision2D&>(a);
            lines.push_back("hit:" + c.collider->gameObject()->name());
            lastNormal = c.normal;
        });
    }
    // Normal of the latest collision; trigger messages leave it alone.
    Vec2 lastNormal{};
};

// Gives each test its own physics world on top of the engine, with the layer matrix reset before
// and after, so a pair switched off by one test does not reach the next.
class PhysicsTest : public EngineTest {
protected:
    void SetUp() override {
        // The base goes first because the world is built from the engine pointer.
        EngineTest::SetUp();
        Layers::reset();
        world = std::make_unique<PhysicsWorld>(engine.get());
    }
    void TearDown() override {
        // The world goes before the base teardown, since it was built on the engine.
        world.reset();
        Layers::reset();
        EngineTest::TearDown();
    }

    // Adds no Rigidbody2D, so the box acts as static geometry unless it is put under a moving
    // body. The size is the full width and height: {10, 1} at y = -1 spans y from -1.5 to -0.5.
    GameObject* box(const char* name, Vec2 at, Vec2 size, int layer, bool trigger = false) {
        GameObject* go = GameObject::create(name);
        go->setLayer(layer);
        go->transform().setPosition({at.x, at.y, 0});
        auto* c = go->addComponent<BoxCollider2D>();
        c->setSize(size);
        c->setTrigger(trigger);
        return go;
    }
    // A dynamic body without gravity that slides along x at `speed`.
    GameObject* mover(const char* name, Vec2 at, int layer, float speed) {
        GameObject* go = GameObject::create(name);
        go->setLayer(layer);
        go->transform().setPosition({at.x, at.y, 0});
        // The body is added before the collider, which keeps its default size.
        auto* rb = go->addComponent<Rigidbody2D>();
        rb->setGravityScale(0);
        rb->setVelocity({speed, 0});
        go->addComponent<BoxCollider2D>();
        return go;
    }

    std::unique_ptr<PhysicsWorld> world;
};

// Sorted, so that tests do not depend on the order in which a query returns its hits.
std::vector<std::string> namesOf(const std::vector<Collider2D*>& cs) {
    std::vector<std::string> out;
    for (Collider2D* c : cs)
        out.push_back(c->gameObject()->name());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// Sends a mover through a trigger once per case and expects exactly one enter and one exit on both
// sides, or silence when the layer pair is ignored.
TEST_F(PhysicsTest, TriggerEntryFollowsTheCollisionMatrix) {
    struct Case {
        int moverLayer, triggerLayer;
        bool ignorePair;
        bool entered;
    };
    const Case cases[] = {
        {kPlayer, kGround, false, true},
        {kPlayer, kGround, true, false},
        {kPlayer, kPlayer, true, false},
        {kPlayer, kOtherGround, true, true},  // only the pair (8, 10) is ignored in that case
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.moverLayer) + "/" + std::to_string(k.triggerLayer) +
                     (k.ignorePair ? " ignored" : ""));
        // Clears the pair that an earlier case switched off.
        Layers::reset();
        // Two movers' layers give the pair (8, 8), the rest the pair (8, 10). The last case
        // ignores (8, 10) while its trigger is on layer 11, so its entry must still arrive.
        if (k.ignorePair)
            Layers::setCollision(kPlayer, k.moverLayer == k.triggerLayer ? kPlayer : kGround,
                                 false);
        GameObject* runner = mover("Runner", {0, 0}, k.moverLayer, 6);
        auto* runnerLog = runner->addComponent<ContactLog>();
        GameObject* gate = box("Gate", {2, 0}, {1, 1}, k.triggerLayer, true);
        auto* gateLog = gate->addComponent<ContactLog>();
        auto* gateLog2 = gate->addComponent<ContactLog>();
        // The mover covers 4.5 units and the gate spans x from 1.5 to 2.5, so the contact both
        // begins and ends within the run.
        engine->run(45);  // 0.75 s at 6 units/s: through the gate and out again

        const std::vector<std::string> expectRunner =
            k.entered ? std::vector<std::string>{"enter:Gate", "exit:Gate"}
                      : std::vector<std::string>{};
        const std::vector<std::string> expectGate =
            k.entered ? std::vector<std::string>{"enter:Runner", "exit:Runner"}
                      : std::vector<std::string>{};
        EXPECT_EQ(runnerLog->lines, expectRunner);
        EXPECT_EQ(gateLog->lines, expectGate);
        EXPECT_EQ(gateLog2->lines, expectGate);  // every component of the object hears it
        GameObject::destroy(runner);
        GameObject::destroy(gate);
        // Destroyed objects go in the course of a frame; without it the next case would start with
        // the old runner and gate still in place.
        engine->frame();
    }
}

// Moves a trigger to another layer after creation and checks that queries and contact filtering
// both use the new layer.
TEST_F(PhysicsTest, ChangingALayerTakesEffectForContactsAndQueries) {
    GameObject* runner = mover("Runner", {0, 0}, kPlayer, 6);
    auto* log = runner->addComponent<ContactLog>();
    GameObject* slice = box("Slice", {2, 0}, {1, 1}, kGround, true);
    Layers::setCollision(kPlayer, kRemovedFloor, false);
    // No frame has run yet, so a new collider must answer queries right after it is set up.
    EXPECT_EQ(Physics2D::overlapBox({2, 0}, {0.5f, 0.5f}, 0, LayerMask::of({kGround})),
              slice->getComponent<Collider2D>());
    slice->setLayer(kRemovedFloor);
    // The same query now misses, again without a frame in between.
    EXPECT_EQ(Physics2D::overlapBox({2, 0}, {0.5f, 0.5f}, 0, LayerMask::of({kGround})), nullptr);
    // Half a second at 6 units/s takes the runner to x = 3, through the slice at 1.5 to 2.5, yet
    // the ignored pair keeps the log empty.
    engine->run(30);
    EXPECT_TRUE(log->lines.empty());
}

// Runs one scene through several masks and expects the box query, the circle query and the
// single-hit query to agree on what the mask selects.
TEST_F(PhysicsTest, OverlapQueriesSelectByMask) {
    box("Floor", {0, -1}, {10, 1}, kGround);
    box("Ledge", {2, 0.5f}, {1, 1}, kOtherGround);
    box("Hole", {-2, 0}, {1, 1}, kRemovedFloor);
    box("Coin", {0, 0}, {0.5f, 0.5f}, kPlayer, true);
    engine->frame();

    struct Case {
        LayerMask mask;
        std::vector<std::string> hits;
    };
    // An empty mask selects nothing, and the trigger "Coin" counts as a hit while queries include
    // triggers.
    const Case cases[] = {
        {LayerMask::of({kGround, kOtherGround}), {"Floor", "Ledge"}},
        {LayerMask::of({kGround}), {"Floor"}},
        {LayerMask::of({kRemovedFloor}), {"Hole"}},
        {LayerMask::of({kPlayer}), {"Coin"}},
        {LayerMask::all(), {"Coin", "Floor", "Hole", "Ledge"}},
        {LayerMask(), {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mask.bits);
        // A box across the whole area, and a circle around it.
        EXPECT_EQ(namesOf(Physics2D::overlapBoxAll({0, 0}, {6, 3}, 0, k.mask)), k.hits);
        EXPECT_EQ(namesOf(Physics2D::overlapCircleAll({0, 0}, 3, k.mask)), k.hits);
        // Which collider comes first is left open; only whether there is one must match the list.
        Collider2D* first = Physics2D::overlapBox({0, 0}, {6, 3}, 0, k.mask);
        EXPECT_EQ(first != nullptr, !k.hits.empty());
    }
    // A probe just above the floor's top (at y = -0.5) finds nothing; one touching it does.
    EXPECT_EQ(Physics2D::overlapBox({0, -0.45f}, {1, 0.05f}, 0, LayerMask::of({kGround})), nullptr);
    // The size is a full extent: a probe 0.05 high at -0.49 reaches down to -0.515, below the
    // floor's top, while the one at -0.45 ends at -0.475.
    EXPECT_NE(Physics2D::overlapBox({0, -0.49f}, {1, 0.05f}, 0, LayerMask::of({kGround})), nullptr);
    // Comes last because it changes the answers for triggers: the coin lies right at the probe and
    // its layer matches, but it is no longer reported.
    Physics2D::setQueriesHitTriggers(false);
    EXPECT_EQ(Physics2D::overlapBox({0, 0}, {0.2f, 0.2f}, 0, LayerMask::of({kPlayer})), nullptr);
}

// Casts down at two stacked boxes and checks which one answers as the mask and the reach change.
TEST_F(PhysicsTest, RaycastFindsTheNearestHitOnTheMask) {
    box("Floor", {0, -5}, {10, 1}, kGround);
    box("Ledge", {0, -2}, {2, 1}, kOtherGround);
    engine->frame();

    RaycastHit2D hit =
        Physics2D::raycast({0, 0}, {0, -1}, 100, LayerMask::of({kGround, kOtherGround}));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider->gameObject()->name(), "Ledge");
    // The ledge is centred at -2 and 1 high, so its top is at -1.5, which is also the distance
    // from the origin.
    EXPECT_NEAR(hit.point.y, -1.5f, 1e-4);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4);
    EXPECT_NEAR(hit.distance, 1.5f, 1e-4);

    // With the ledge off the mask the ray passes through it and stops at the floor's top, -5 + 0.5
    // = -4.5.
    hit = Physics2D::raycast({0, 0}, {0, -1}, 100, LayerMask::of({kGround}));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider->gameObject()->name(), "Floor");
    EXPECT_NEAR(hit.point.y, -4.5f, 1e-4);

    // A reach of 1 ends at y = -1, half a unit above the ledge.
    EXPECT_FALSE(Physics2D::raycast({0, 0}, {0, -1}, 1.0f, LayerMask::all()));  // too short
    EXPECT_FALSE(Physics2D::raycast({0, 0}, {0, 1}, 100, LayerMask::all()));    // nothing above
}

// Switches a body out of the simulation and back in. While it is out, gravity, contacts and
// queries must all ignore it, although it already lies inside a trigger.
TEST_F(PhysicsTest, ABodyOutOfTheSimulationStaysStillAndSilent) {
    GameObject* bat = GameObject::create("Bat");
    bat->setLayer(kPlayer);
    bat->transform().setPosition({0, 2, 0});
    auto* rb = bat->addComponent<Rigidbody2D>();
    // Set before the collider is added, so the collider joins a body that is already out.
    rb->setSimulated(false);
    bat->addComponent<BoxCollider2D>();
    auto* log = bat->addComponent<ContactLog>();
    GameObject* zone = box("Zone", {0, 2}, {3, 3}, kGround, true);  // around the bat already
    auto* zoneLog = zone->addComponent<ContactLog>();

    engine->run(60);
    EXPECT_EQ(bat->transform().position(), (Vec3{0, 2, 0}));
    EXPECT_TRUE(log->lines.empty());
    EXPECT_TRUE(zoneLog->lines.empty());
    // The collider sits right at the probe, but a body that is not simulated does not answer.
    EXPECT_EQ(Physics2D::overlapBox({0, 2}, {0.5f, 0.5f}, 0, LayerMask::of({kPlayer})), nullptr);

    // The overlap existed before the switch, yet it must count as a fresh entry once the body is
    // back.
    rb->setSimulated(true);
    engine->run(30);
    EXPECT_LT(bat->transform().position().y, 1.0f);  // falls under gravity now
    EXPECT_EQ(log->lines.front(), "enter:Zone");
}

// Changes size, offset and radius on live colliders and probes at once, with no frame in between,
// so the setters themselves must update the world.
TEST_F(PhysicsTest, AResizedColliderAnswersQueriesWithItsNewSize) {
    GameObject* runner = box("Runner", {0, 0}, {1, 1}, kPlayer);
    auto* bc = runner->getComponent<BoxCollider2D>();
    GameObject* ball = GameObject::create("Ball");
    ball->transform().setPosition({10, 0, 0});
    auto* cc = ball->addComponent<CircleCollider2D>();
    engine->frame();
    const LayerMask all = LayerMask::all();
    auto probe = [&](Vec2 at) { return Physics2D::overlapBox(at, {0.1f, 0.1f}, 0, all); };

    EXPECT_EQ(probe({0, 1.2f}), nullptr);
    bc->setSize({1, 3});  // the tall form
    // A height of 3 reaches up to y = 1.5, past the probe at 1.2; the height of 1 ended at 0.5.
    EXPECT_EQ(probe({0, 1.2f}), bc);
    // The offset shifts the tall box to y from 0.5 to 3.5, so the lower probe now misses and the
    // one at 3.2 hits.
    bc->setOffset({0, 2});
    EXPECT_EQ(probe({0, -1.2f}), nullptr);
    EXPECT_EQ(probe({0, 3.2f}), bc);
    // The offset stays, so the box now spans y from 1.5 to 2.5 and the probe at 3.2 misses.
    bc->setSize({1, 1});
    EXPECT_EQ(probe({0, 3.2f}), nullptr);

    EXPECT_EQ(probe({11.5f, 0}), nullptr);
    // A radius of 2 around x = 10 reaches 12 and takes in the probe at 11.5.
    cc->setRadius(2);
    EXPECT_EQ(probe({11.5f, 0}), cc);
    // A zero width would leave a box without area, so the setter must keep the last valid size.
    bc->setSize({0, 1});  // refused, keeps its size
    EXPECT_EQ(bc->size(), (Vec2{1, 1}));
}

// Moves a parent and then the child itself, and checks that the collider leaves its old place and
// answers at the new one.
TEST_F(PhysicsTest, MovingATransformMovesItsColliders) {
    GameObject* block = GameObject::create("Block");
    GameObject* slice = box("Slice", {0, 0}, {2, 1}, kGround);
    slice->setParent(block);
    engine->frame();
    const LayerMask ground = LayerMask::of({kGround});

    block->transform().setPosition({20, 0, 0});
    // Brings the moved transforms into the world now, so that the queries below need no frame.
    Physics2D::syncTransforms();
    EXPECT_EQ(Physics2D::overlapBox({0, 0}, {0.5f, 0.5f}, 0, ground), nullptr);
    EXPECT_NE(Physics2D::overlapBox({20, 0}, {0.5f, 0.5f}, 0, ground), nullptr);

    // A local move of 5 up under a parent at x = 20 puts the collider at (20, 5).
    slice->transform().setLocalPosition({0, 5, 0});
    engine->frame();  // synced at the start of the frame without a call
    EXPECT_NE(Physics2D::overlapBox({20, 5}, {0.5f, 0.5f}, 0, ground), nullptr);
}

// The world looks only at bodies whose transforms changed: every way a collider's place can
// change must reach it, however far up the change is made.
TEST_F(PhysicsTest, EveryChangeAboveAColliderReachesTheWorld) {
    // In each case the leaf starts at world (2, 0), under the middle object, which is at local (2,
    // 0) under the top. The probe is worked out from that, so a missed update anywhere in the
    // chain shows up as an empty query. In the last case the middle keeps its local (2, 0) under a
    // parent at x = 30 and ends at 32.
    struct Case {
        const char* what;
        std::function<void(GameObject* top, GameObject* mid, GameObject* other)> change;
        Vec2 probe;  // inside the collider only after the change
    };
    const std::vector<Case> cases = {
        {"top moved",
         [](GameObject* t, GameObject*, GameObject*) {
             t->transform().setPosition({10, 0, 0});
         },
         {12, 0}},
        {"middle moved locally",
         [](GameObject*, GameObject* m, GameObject*) {
             m->transform().setLocalPosition({2, 10, 0});
         },
         {2, 10}},
        {"top turned",
         [](GameObject* t, GameObject*, GameObject*) {
             // A quarter turn about z carries the leaf from (2, 0) to (0, 2).
             t->transform().setEulerAngles({0, 0, 90});
         },
         {0, 2}},
        {"top scaled",
         [](GameObject* t, GameObject*, GameObject*) {
             // The leaf moves to (6, 0) and its box grows to 3 by 3. The probe at y = 1.2 lies
             // beyond the old half height of 0.5, so it hits only if the size was scaled along
             // with the position.
             t->transform().setLocalScale({3, 3, 1});
         },
         {6, 1.2f}},
        {"middle reparented, then its new parent moved",
         [](GameObject*, GameObject* m, GameObject* o) {
             // Reparenting here keeps the world position, so x = 2 under a parent at 30 becomes
             // local -28. Moving that parent to -20 then gives -48.
             m->setParent(o);
             o->transform().setPosition({-20, 0, 0});
         },
         {-48, 0}},
        {"middle reparented in place of its new parent",
         [](GameObject*, GameObject* m, GameObject* o) { m->setParent(o, false); },
         {32, 0}},
    };
    const LayerMask ground = LayerMask::of({kGround});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* top = GameObject::create("Top");
        GameObject* mid = GameObject::create("Middle", top);
        mid->transform().setLocalPosition({2, 0, 0});
        GameObject* leaf = box("Leaf", {0, 0}, {1, 1}, kGround);
        // With false the leaf keeps its local position of zero and so lands on the middle object
        // at (2, 0).
        leaf->setParent(mid, false);
        GameObject* other = GameObject::create("Other");
        other->transform().setPosition({30, 0, 0});
        engine->frame();
        // Proves the starting state: the collider is at its old place and the probe is still
        // empty, so a later hit can come only from the change.
        ASSERT_NE(Physics2D::overlapBox({2, 0}, {0.2f, 0.2f}, 0, ground), nullptr);
        ASSERT_EQ(Physics2D::overlapBox(c.probe, {0.2f, 0.2f}, 0, ground), nullptr);
        c.change(top, mid, other);
        Physics2D::syncTransforms();
        EXPECT_NE(Physics2D::overlapBox(c.probe, {0.2f, 0.2f}, 0, ground), nullptr);
        // The next frame's sync finds nothing new and leaves it there.
        engine->frame();
        EXPECT_NE(Physics2D::overlapBox(c.probe, {0.2f, 0.2f}, 0, ground), nullptr);
        // Both roots go, because the middle object and its leaf may by now hang under either one.
        GameObject::destroy(top);
        GameObject::destroy(other);
        engine->frame();
    }
}

// A collider on a child of a moving body: the child's own moves and layer reach the world.
TEST_F(PhysicsTest, AChildColliderOfABodyFollowsItsOwnChanges) {
    // This pair matters only at the end, when the feet change to a layer that must not touch the
    // pad.
    Layers::setCollision(kOtherGround, kGround, false);
    GameObject* runner = mover("Runner", {0, 0}, kPlayer, 0);
    GameObject* feet = GameObject::create("Feet", runner);
    feet->setLayer(kPlayer);
    feet->addComponent<BoxCollider2D>();
    engine->frame();
    // The child has no body of its own, so its collider belongs to the body on its parent.
    ASSERT_EQ(feet->getComponent<Collider2D>()->attachedRigidbody(),
              runner->getComponent<Rigidbody2D>());
    const LayerMask player = LayerMask::of({kPlayer});
    // Only the child's transform changes here, not the body's, and the collider still has to shift
    // relative to the body.
    feet->transform().setLocalPosition({0, -4, 0});
    Physics2D::syncTransforms();
    EXPECT_EQ(Physics2D::overlapBox({0, -4}, {0.2f, 0.2f}, 0, player),
              feet->getComponent<Collider2D>());

    // Moved onto a trigger by its parent's transform: the entry arrives; a layer that does
    // not collide with the trigger's ends the contact at the next step.
    auto* log = feet->addComponent<ContactLog>();
    box("Pad", {5, -4}, {1, 1}, kGround, true);
    // The feet are 4 below the runner, so this puts them on the pad at (5, -4).
    runner->transform().setPosition({5, 0, 0});
    engine->run(2);
    EXPECT_EQ(log->lines, std::vector<std::string>{"enter:Pad"});
    // Nothing moves here; the layer change alone has to end the contact and send the exit.
    feet->setLayer(kOtherGround);
    engine->run(2);
    EXPECT_EQ(log->lines, (std::vector<std::string>{"enter:Pad", "exit:Pad"}));
}

// Many rays in one search answer as one raycast each: over edges, corners, a turned box, a
// circle (one ray grazes it), a trigger (with and without triggers in queries), another layer
// and empty space, straight down and slanted.
TEST_F(PhysicsTest, RaysInOneSearchAnswerAsOneRaycastEach) {
    // The floor spans x from -3 to 3 with its top at y = -0.5, which is also one of the start
    // heights below, so some rays begin exactly on its edge.
    box("Floor", {0, -1}, {6, 1}, kGround);
    box("Step", {5, 1}, {2, 1}, kGround)->transform().setEulerAngles({0, 0, 30});
    GameObject* ball = GameObject::create("Ball");
    ball->setLayer(kGround);
    ball->transform().setPosition({-6, 0, 0});
    // The circle's left side is at x = -6.75, a point of the grid below, so a ray straight down
    // from there only grazes it.
    ball->addComponent<CircleCollider2D>()->setRadius(0.75f);
    box("Pad", {9, 0}, {1, 1}, kGround, true);
    box("Elsewhere", {12, 0}, {2, 2}, kOtherGround);
    engine->frame();

    std::vector<Vec2> origins;
    // 0.125 is exact in binary, so the loop reaches 14 without drift: 177 columns at three
    // heights, 531 rays, and two more added by hand.
    for (float x = -8; x <= 14; x += 0.125f)
        for (float y : {-0.5f, 0.25f, 3.0f})
            origins.push_back({x, y});
    origins.push_back({3, 0.25f});   // right above the floor's corner
    origins.push_back({-3, -0.5f});  // on its edge
    const LayerMask ground = LayerMask::of({kGround});
    // Neither direction has length 1, so both calls must also treat the length of the direction
    // alike for the same reach of 3.5.
    for (bool triggers : {true, false})
        for (Vec2 direction : {Vec2{0, -2}, Vec2{1, -1.5f}}) {
            SCOPED_TRACE(std::string(triggers ? "triggers answer" : "triggers ignored") +
                         (direction.x != 0 ? ", slanted" : ", straight down"));
            Physics2D::setQueriesHitTriggers(triggers);
            std::vector<bool> hits;
            Physics2D::raycastHits(origins, direction, 3.5f, ground, hits);
            // Must stop the test on a mismatch, since the loop below indexes hits by origin.
            ASSERT_EQ(hits.size(), origins.size());
            size_t hitCount = 0;
            for (size_t i = 0; i < origins.size(); ++i) {
                const bool one =
                    static_cast<bool>(Physics2D::raycast(origins[i], direction, 3.5f, ground));
                EXPECT_EQ(hits[i], one) << origins[i].x << ", " << origins[i].y;
                hitCount += one;
            }
            // Keeps the comparison from passing emptily: with 533 rays, more than 20 and fewer
            // than 266 must hit, so neither an all-miss nor an all-hit answer gets through.
            EXPECT_GT(hitCount, 20u);
            EXPECT_LT(hitCount, origins.size() / 2);
        }
    // The setting is static, so it is put back for the tests that follow.
    Physics2D::setQueriesHitTriggers(true);
}

// Drops a crate on a static floor and checks where it rests, what it reports first and which way
// the contact normal points.
TEST_F(PhysicsTest, ADynamicBodyFallsAndLandsOnStaticGround) {
    box("Floor", {0, -1}, {10, 1}, kGround);
    GameObject* crate = GameObject::create("Crate");
    crate->transform().setPosition({0, 3, 0});
    // Without this the crate could tip on landing, and its centre would no longer tell its resting
    // height.
    crate->addComponent<Rigidbody2D>()->setFreezeRotation(true);
    crate->addComponent<BoxCollider2D>();
    auto* log = crate->addComponent<ContactLog>();

    engine->run(120);
    // The floor's top is at -0.5 and half the crate's height is 0.5, so its centre comes to rest
    // near 0.
    EXPECT_NEAR(crate->transform().position().y, 0.0f, 0.05f);  // resting on the floor top
    ASSERT_FALSE(log->lines.empty());
    EXPECT_EQ(log->lines.front(), "hit:Floor");
    EXPECT_NEAR(log->lastNormal.y, 1.0f, 1e-3);  // pushes the crate up
}

// Compares exactly rather than with a tolerance while the scale is zero, because not a single step
// may have run.
TEST_F(PhysicsTest, NoStepsWhileTheTimeScaleIsZero) {
    GameObject* crate = GameObject::create("Crate");
    crate->transform().setPosition({0, 3, 0});
    auto* rb = crate->addComponent<Rigidbody2D>();
    crate->addComponent<BoxCollider2D>();
    Time::setTimeScale(0);
    engine->run(30);
    EXPECT_EQ(crate->transform().position().y, 3.0f);
    // Gravity must not build up speed during the pause, or the crate would jump when time resumes.
    EXPECT_EQ(rb->velocity(), (Vec2{0, 0}));
    Time::setTimeScale(1);
    engine->run(2);
    EXPECT_LT(crate->transform().position().y, 3.0f);
}

TEST_F(PhysicsTest, ImpulsesAndMassSetTheVelocity) {
    GameObject* coin = GameObject::create("Coin");
    auto* rb = coin->addComponent<Rigidbody2D>();
    coin->addComponent<CircleCollider2D>();
    rb->setGravityScale(0);
    rb->setMass(2);
    rb->addForce({5, 0}, ForceMode2D::Impulse);
    // An impulse changes the velocity at once, without a step: 5 / 2 = 2.5.
    EXPECT_NEAR(rb->velocity().x, 2.5f, 1e-5);
    Physics2D::setGravity({0, -20});
    EXPECT_EQ(Physics2D::gravity(), (Vec2{0, -20}));
}

TEST_F(PhysicsTest, TemplatesBuildBodiesAndColliders) {
    // The template below names its components by string, so their types are registered before it
    // is instantiated.
    registerPhysicsTypes();
    // nlohmann::json reads a brace list of pairs that start with a string as an object and other
    // lists as arrays, so "components" is an array of two objects and {1, 2} is a plain array.
    const nlohmann::json t = {
        {"name", "Zombie"},
        {"layer", 12},
        {"components",
         {{{"type", "Rigidbody2D"}, {"bodyType", "kinematic"}, {"velocity", {-2, 0}}},
          {{"type", "BoxCollider2D"}, {"size", {1, 2}}, {"offset", {0, 1}}, {"isTrigger", true}}}}};
    GameObject* z = Templates::instantiate(t, {5, 0, 0}, {});
    ASSERT_NE(z, nullptr);
    auto* c = z->getComponent<BoxCollider2D>();
    ASSERT_NE(c, nullptr);
    // Both components sit on one object, so the collider must have joined the body from the
    // template.
    EXPECT_EQ(c->attachedRigidbody(), z->getComponent<Rigidbody2D>());
    EXPECT_TRUE(c->isTrigger());
    // Height 2 with an offset of 1 spans y from 0 to 2. The probe at 1.8 would miss if either the
    // size or the offset were lost.
    EXPECT_EQ(Physics2D::overlapBox({5, 1.8f}, {0.1f, 0.1f}, 0, LayerMask::of({12})), c);
    engine->run(30);  // moves by its velocity alone
    // Half a second at -2 units/s takes it from 5 to 4; gravity does not act on a kinematic body.
    EXPECT_NEAR(z->transform().position().x, 4.0f, 1e-3);
}

// Takes the body away from a collider, gives it a new one and then destroys the object, checking
// at each stage which body the collider belongs to.
TEST_F(PhysicsTest, RemovingABodyLeavesItsCollidersAsStaticGeometry) {
    GameObject* coin = GameObject::create("Coin");
    auto* rb = coin->addComponent<Rigidbody2D>();
    auto* c = coin->addComponent<CircleCollider2D>();
    EXPECT_EQ(c->attachedRigidbody(), rb);
    GameObject::destroy(rb);
    // The removal is complete only after a frame.
    engine->frame();
    EXPECT_EQ(c->attachedRigidbody(), nullptr);
    EXPECT_TRUE(c->inWorld());
    // The collider is already there, so the new body has to adopt it without the collider being
    // added again.
    auto* rb2 = coin->addComponent<Rigidbody2D>();
    EXPECT_EQ(c->attachedRigidbody(), rb2);
    // One body in all: nothing is left over from the time without a Rigidbody2D.
    EXPECT_EQ(world->bodyCount(), 1u);
    GameObject::destroy(coin);
    engine->frame();
    EXPECT_EQ(world->bodyCount(), 0u);
}

// Destroys the trigger from inside its own enter handler, while the world is still delivering
// messages, and checks that the object is gone afterwards and the other body moves on.
TEST_F(PhysicsTest, ObjectsDestroyedInsideATriggerHandlerGoSafely) {
    GameObject* runner = mover("Runner", {0, 0}, kPlayer, 6);
    GameObject* coin = box("Coin", {1.2f, 0}, {0.5f, 0.5f}, kPlayer, true);
    auto* picker = coin->addComponent<ContactLog>();
    picker->onMessage("OnTriggerEnter2D", [coin](const std::any&) { GameObject::destroy(coin); });
    // A Ref turns false once its object is destroyed, so it can be tested where the raw pointer no
    // longer may.
    Ref<GameObject> coinRef(coin);
    engine->run(20);
    EXPECT_FALSE(coinRef);
    // Only the runner's body is left.
    EXPECT_EQ(world->bodyCount(), 1u);
    // 20 frames at 6 units/s cover 2 units, so the runner was not stopped at the coin.
    EXPECT_GT(runner->transform().position().x, 1.5f);
}
