/*
 * Exercises obstacles, mines, trampolines and random decorations as the runner meets them, with
 * every chance result fixed beforehand. Tests fill named streams through setStream before the
 * drawing component is created or called, and nextRaw then shows how far a stream was read. Most
 * tests call Impact, update or fixedUpdate directly or send the trigger message by hand; the mine
 * test runs engine frames, because approach, detonation and blast are spread over time. The
 * fixture supplies the physics world, shake, sound and camera group, while runner and power-up
 * manager are installed through their instance holders by the tests that need them.
 */
#include <memory>

#include "LevelFixture.h"
#include "audio/SoundManager.h"
#include "core/CameraGroupTrack.h"
#include "core/Shake.h"
#include "level/Mine.h"
#include "level/Obstacle.h"
#include "level/RandomizeActiveObj.h"
#include "level/RandomizeObstacle.h"
#include "level/Trampoline.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "player/PlayerController.h"
#include "powerups/PowerUpManager.h"
#include "tools/TutorialManager.h"

using namespace tobrin;
using platform::GameObject;

namespace {

// Shared by the runner's object and both mine masks; if they differed, a mine would neither notice
// nor hurt the runner.
constexpr int kRunnerLayer = 8;

class ObstacleTest : public LevelTest {
protected:
    // The base fixture goes first, since the physics world takes its engine and the lines below
    // fill in its gm.
    void SetUp() override {
        LevelTest::SetUp();
        world = std::make_unique<platform::PhysicsWorld>(engine.get());
        makeGenerator(6);
        seeds()->RandomizeClasses(6);
        // Impact does nothing outside a run, so the tests begin inside one.
        gm->inGame = true;
        gm->currentPushScaling = 1;
        GameObject* cam = GameObject::create("Camera");
        shake = cam->addComponent<Shake>();
        gm->camShake = shake;
        sounds = GameObject::create("Sounds")->addComponent<SoundManager>();
        GameObject* group = GameObject::create("Camera Group");
        // Deactivated before the component is added, as the test needs only its data; the instance
        // is therefore set by hand.
        group->setActive(false);
        cameraGroupInstance.set(group->addComponent<CameraGroupTrack>());
        // The hit test relies on this limit: an obstacle at 10 is heard, one at 10.5 is not.
        CameraGroupTrack::instance->currentRatio.obstacleSoundRange = 10;
    }
    // The physics world was built on the raw engine pointer, so it is released before the base
    // fixture takes down its own state.
    void TearDown() override {
        world.reset();
        LevelTest::TearDown();
    }
    Obstacle* makeObstacle(float x) {
        GameObject* g = GameObject::create("Crate");
        g->transform().setPosition({x, 0.5f, 0});
        g->addComponent<platform::BoxCollider2D>();
        Obstacle* o = g->addComponent<Obstacle>();
        o->soundEffect = "Crate Break";
        return o;
    }
    // Each call also makes the new runner the current player, replacing the one set before.
    PlayerController* makeRunner(float x) {
        GameObject* g = GameObject::create("Runner");
        g->setLayer(kRunnerLayer);
        g->transform().setPosition({x, 0, 0});
        g->addComponent<platform::BoxCollider2D>();
        PlayerController* p = g->addComponent<PlayerController>();
        playerInstance.set(p);
        return p;
    }
    // Both masks hold just the runner's layer, and the minimum delay is zero so that a detonation
    // follows the approach within a few frames.
    Mine* makeMine(float x) {
        GameObject* g = GameObject::create("Mine");
        g->transform().setPosition({x, 0, 0});
        Mine* m = g->addComponent<Mine>();
        m->detonationLayer = platform::LayerMask::of({kRunnerLayer});
        m->hurtLayer = platform::LayerMask::of({kRunnerLayer});
        m->minExplosionDelay = 0;
        return m;
    }

    std::unique_ptr<platform::PhysicsWorld> world;
    Shake* shake = nullptr;
    SoundManager* sounds = nullptr;
};

// A draw picks one variant by remainder, 7 mod 3 = 1, and shows it alone.
TEST_F(ObstacleTest, AGroupShowsTheDrawnVariantAndLeavesThoseLeftOfXAlone) {
    Block* b = cityBlock(1);
    RandomizeObstacle* group =
        b->gameObject()->findChild("Colliders/Obstacle Group 1")->getComponent<RandomizeObstacle>();
    ASSERT_EQ(group->obstacle.size(), 3u);
    // The second value, 0, would select the first variant, so a wrongly applied second call could
    // not pass unnoticed.
    setStream("Obstacles", {7, 0});
    group->Randomize(0);  // 7 over three variants: the second
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(group->obstacle[i]->gameObject()->activeSelf(), i == 1) << i;
    const float at = group->obstacle[0]->transform().position().x;
    group->Randomize(at);  // every variant stands at x: none changes
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(group->obstacle[i]->gameObject()->activeSelf(), i == 1) << i;
    // With activateOne off the group hides all its variants, yet takes the 1 from the stream,
    // which leaves 2 as the next value. Skipping that draw would shift the results of every later
    // group on the stream.
    group->activateOne = false;
    setStream("Obstacles", {1, 2});
    group->Randomize(0);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(group->obstacle[i]->gameObject()->activeSelf()) << i;
    EXPECT_EQ(nextRaw("Obstacles"), 2);  // the draw was still consumed
}

// The sound limit is inclusive and works on both sides: 10 is heard, while 10.5 and -30 are
// silent. Breaking itself does not depend on distance, so the collider goes off in all four cases.
TEST_F(ObstacleTest, AHitBreaksOnceAndIsHeardAndShakesOnlyOnScreen) {
    struct Case {
        float x;
        bool heard;
    } cases[] = {{5, true}, {10, true}, {10.5f, false}, {-30, false}};
    for (const Case& c : cases) {
        record.clear();
        // All cases share one shake, so a flag left from an audible hit would spoil the silent
        // ones that follow.
        shake->inShake = false;
        Obstacle* o = makeObstacle(c.x);
        o->Impact();
        // The second hit must change nothing: impacts stays at 1 and no second sound is recorded.
        o->Impact();
        EXPECT_TRUE(o->Impacted()) << c.x;
        EXPECT_EQ(o->impacts, 1) << c.x;
        EXPECT_FALSE(o->Collider()->enabled()) << c.x;
        EXPECT_EQ(record.sounds().size(), c.heard ? 1u : 0u) << c.x;
        EXPECT_EQ(shake->inShake, c.heard) << c.x;
    }
}

// The solid part stands while the obstacle does; a destroyer form goes through it (and
// breaks it by the trigger instead), and once broken it is gone for good.
TEST_F(ObstacleTest, TheSolidPartStandsOnlyWhileNothingBreaksThrough) {
    GameObject* g = GameObject::create("Crate");
    g->transform().setPosition({5, 0, 0});
    // Two colliders share the work: this trigger notices contact, while the child's collider is
    // the one that blocks.
    g->addComponent<platform::BoxCollider2D>()->setTrigger(true);
    GameObject* solidPart = GameObject::create("Solid", g);
    platform::BoxCollider2D* solid = solidPart->addComponent<platform::BoxCollider2D>();
    Obstacle* o = g->addComponent<Obstacle>();
    o->solid = solid;
    PowerUpManager* pm = GameObject::create("Power-ups")->addComponent<PowerUpManager>();
    powerUpsInstance.set(pm);
    // An empty name means no active power-up. Magnet comes after three forms that switch the solid
    // part off, so its case also shows that the part is switched back on.
    struct Case {
        const char* active;
        bool stands;
    } cases[] = {{"", true},
                 {"T Rex", false},
                 {"Dancing Coffin", false},
                 {"Hoverboard", false},
                 {"Magnet", true}};
    for (const Case& c : cases) {
        pm->activePowerUps.clear();
        if (*c.active) {
            ActivePowerUp a;
            a.powerUp.name = c.active;
            pm->activePowerUps.push_back(a);
        }
        o->fixedUpdate();
        EXPECT_EQ(solid->enabled(), c.stands) << c.active;
    }
    // No power-up is active now, so the fixed update would restore the solid part if the obstacle
    // were still whole.
    pm->activePowerUps.clear();
    o->Impact();
    o->fixedUpdate();
    EXPECT_FALSE(solid->enabled());
}

// Outside a run a hit is ignored entirely: the collider stays enabled, and neither a broken state
// nor a sound results.
TEST_F(ObstacleTest, NothingBreaksOutsideARun) {
    gm->inGame = false;
    Obstacle* o = makeObstacle(2);
    o->Impact();
    EXPECT_FALSE(o->Impacted());
    EXPECT_TRUE(o->Collider()->enabled());
    EXPECT_TRUE(record.sounds().empty());
}

// Direction 1 gives a push of 6.5, which is taken from the runner's speed: 20 - 6.5 = 13.5.
// Direction 0 gives -6.5 and so 26.5. A destroyer form keeps its 20 and is not hurt, though the
// mine still explodes and is counted.
TEST_F(ObstacleTest, AMineBlowsWhenApproachedAndPushesByItsDirection) {
    struct Case {
        int32_t direction;
        bool destroyer;
        float velocityH;  // after the first blast frame, from 20
    } cases[] = {{1, false, 13.5f}, {0, false, 26.5f}, {1, true, 20}};
    for (const Case& c : cases) {
        // Removes the manager a previous case may have installed, so that only the destroyer case
        // has an active form.
        powerUpsInstance.set(nullptr);
        if (c.destroyer) {
            GameObject* g = GameObject::create("Power-ups");
            g->setActive(false);
            powerUpsInstance.set(g->addComponent<PowerUpManager>());
            PowerUpManager::instance->activePowerUps.emplace_back("T Rex");
        }
        // The counter runs on across the cases, so each compares with its own starting value.
        const int before = gm->stats.minesExploded;
        // Set before the mine exists, because a mine draws its direction while being created.
        setStream("Mine Direction", {c.direction});
        Mine* m = makeMine(50);
        PlayerController* runner = makeRunner(40);
        // Ten units away the mine must stay quiet; the move to 49 then brings the runner within
        // one unit.
        engine->run(3);
        EXPECT_FALSE(m->Detonated());
        runner->velocityH = 20;
        runner->transform().setPosition({49, 0, 0});
        int frames = 0;
        while (!m->Detonated() && frames++ < 5)
            engine->frame();
        ASSERT_TRUE(m->Detonated()) << c.direction;
        EXPECT_EQ(gm->stats.minesExploded, before + 1);
        // Frames up to the detonation may have altered the speed, so it is put back to 20 for a
        // known start.
        runner->velocityH = 20;
        // Waits up to three frames for the push to show, then one more runs below. Several pushes
        // may have added up by then, hence the comparison with 20 rather than with an exact speed.
        for (int i = 0; i < 3 && runner->velocityH == 20 && !c.destroyer; ++i)
            engine->frame();
        engine->frame();
        if (c.destroyer) {
            EXPECT_EQ(m->hurts, 0);
            EXPECT_EQ(runner->velocityH, 20);
        } else {
            EXPECT_GT(m->hurts, 0) << c.direction;
            EXPECT_EQ(runner->velocityV, m->hurtForceY);
            EXPECT_EQ(c.direction == 1 ? runner->velocityH < 20 : runner->velocityH > 20, true)
                << c.direction;
        }
        EXPECT_EQ(m->Push(), c.direction == 1 ? 6.5f : -6.5f);
        engine->run(30);
        const int hurts = m->hurts;
        engine->run(10);
        EXPECT_EQ(m->hurts, hurts);  // the blast lasts a tenth of a second
        EXPECT_EQ(gm->stats.minesExploded, before + 1);
        // The next case uses the same positions, so the old runner and mine must be gone first.
        GameObject::destroy(runner->gameObject());
        GameObject::destroy(m->gameObject());
        engine->frame();
    }
}

TEST_F(ObstacleTest, TheMinesAndDecorationsOfABlockDrawInTheirOrder) {
    const nlohmann::json block = {
        {"name", "Hazards"},
        {"children",
         {{{"name", "Mine A"}, {"components", {{{"type", "Mine"}}}}},
          {{"name", "Decor"},
           {"components", {{{"type", "RandomizeActiveObj"}, {"randomizeChance", 30}}}},
           {"children", {{{"name", "Sign"}}, {{"name", "Bin"}}, {{"name", "Lamp"}}}}},
          {{"name", "Mine B"}, {"components", {{{"type", "Mine"}}}}},
          {{"name", "Decal"},
           {"components",
            {{{"type", "RandomizeActiveObj"}, {"randomizeChance", 100}, {"decal", true}}}},
           {"children", {{{"name", "Graffiti"}}}}}}}};
    // Mine A takes 1 and Mine B 0, in child order. Decor takes 30 from the chance stream and the
    // decal 0, which leaves 55. Decor's 5 selects 5 mod 3 = 2, the lamp.
    setStream("Mine Direction", {1, 0});
    setStream("Random Obj Chance", {30, 0, 55});
    setStream("Random Obj", {5});
    GameObject* g = platform::Templates::instantiate(block, blocks());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->findChild("Mine A")->getComponent<Mine>()->Forward(), 1);
    EXPECT_EQ(g->findChild("Mine B")->getComponent<Mine>()->Forward(), 0);
    RandomizeActiveObj* decor = g->findChild("Decor")->getComponent<RandomizeActiveObj>();
    EXPECT_EQ(decor->Shown(), 2);  // 30 is within the chance; 5 over three objects
    EXPECT_TRUE(g->findChild("Decor/Lamp")->activeSelf());
    EXPECT_FALSE(g->findChild("Decor/Sign")->activeSelf());
    // The decal at the lowest quality stays hidden, though its draw (0) is taken.
    EXPECT_EQ(g->findChild("Decal")->getComponent<RandomizeActiveObj>()->Shown(), -1);
    EXPECT_FALSE(g->findChild("Decal/Graffiti")->activeSelf());
    EXPECT_EQ(nextRaw("Random Obj Chance"), 55);
}

// After the first throw the vertical speed is zeroed, so a second throw would be visible.
TEST_F(ObstacleTest, ATrampolineThrowsTheRunnerOnce) {
    PlayerController* runner = makeRunner(0);
    GameObject* t = GameObject::create("Trampoline");
    // The message carries a std::any, which remembers the exact pointer type; the collider is
    // therefore held as the base Collider2D pointer, since a BoxCollider2D pointer would not match
    // a cast to the base type.
    Trampoline* trampoline = t->addComponent<Trampoline>();
    platform::Collider2D* runnerCollider =
        runner->gameObject()->getComponent<platform::BoxCollider2D>();
    t->sendMessage("OnTriggerEnter2D", std::any(runnerCollider));
    EXPECT_TRUE(trampoline->Jumped());
    EXPECT_EQ(runner->velocityV, Trampoline::kThrowForce);
    runner->velocityV = 0;
    t->sendMessage("OnTriggerEnter2D", std::any(runnerCollider));
    EXPECT_EQ(runner->velocityV, 0);
}

// Time slows linearly between 4 and 2 units before the obstacle, as (distance - 2) / 2: at 3 units
// the scale is 0.5. It is held at 1 farther out and at 0 nearer in.
TEST_F(ObstacleTest, TheShortJumpLessonSlowsTimeBeforeTheObstacleUntilTheJump) {
    GameObject* tg = GameObject::create("Tutorial");
    TutorialManager* tutorial = tg->addComponent<TutorialManager>();
    tutorial->playingTutorial = true;
    tutorial->tutorialPhase = TutorialManager::TutorialPhase::ShortJump;
    Obstacle* o = makeObstacle(10);
    o->tutorialObstacle = true;
    PlayerController* runner = makeRunner(0);
    struct Case {
        float distance;
        float scale;
    } cases[] = {{5, 1}, {4, 1}, {3, 0.5f}, {2, 0}, {1, 0}};
    for (const Case& c : cases) {
        runner->transform().setPosition({10 - c.distance, 0, 0});
        o->update();
        EXPECT_FLOAT_EQ(platform::Time::timeScale(), c.scale) << c.distance;
    }
    // The runner still stands one unit away, where the scale was 0, so only the pending jump can
    // bring it back to 1.
    runner->pendingJump = true;
    o->update();
    EXPECT_EQ(platform::Time::timeScale(), 1);
    EXPECT_TRUE(o->endDeltaTime);
}

}  // namespace
