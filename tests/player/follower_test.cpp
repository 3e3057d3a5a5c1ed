/*
 * Drives a pet follower frame by frame and checks when it respawns, jumps, sets its speed and
 * blinks. Where a test needs a settled pet, it summons one through the fixture, lets 20 frames
 * pass so that the spawn effect is over, places it by hand, and then steps the engine and reads
 * the follower's own fields. The run flag on the game manager is shared state: with it off the pet
 * does not run, so a single rule can be watched alone. Tests that summon in a loop destroy each
 * pet and step one more frame before the next case.
 */
#include <cmath>
#include <string>
#include <vector>

#include "../enemies/EnemyFixture.h"
#include "core/DeadZone.h"
#include "platform/render/Renderer.h"
#include "player/TobrinFollower.h"
#include "powerups/ActivePowerUp.h"
#include "powerups/PowerUpManager.h"

using namespace tobrin;
using platform::GameObject;
using platform::Vec3;

namespace {

// The followers of the scene bundle beside a runner the test places by hand: a point to
// follow (its own collider off), on the flat floor of the special-zombie fixture.
class FollowerTest : public SpecialZombieTest {
protected:
    static constexpr float kRunnerCap = 10;

    void SetUp() override {
        SpecialZombieTest::SetUp();
        makeRunner(20, 0);
        runner->maxVelocityH = kRunnerCap;
        for (platform::Collider2D* c : runner->gameObject()->getComponents<platform::Collider2D>())
            c->setEnabled(false);
        // The point is a child of the runner, 1.5 behind and 2.5 above him, so wherever a test
        // places him the point goes along.
        GameObject* t = GameObject::create("Pet Target", runner->gameObject());
        t->transform().setLocalPosition({-1.5f, 2.5f, 0});
        runner->petTarget = t;
    }
    // Summoned as the runner summons a pet: named after its power-up, following his pet
    // point, in the run's list of pets.
    TobrinFollower* summon(const std::string& name) {
        TobrinFollower* f =
            TobrinFollower::Create(abm->Load_GameObject_FromBundle(name, "scene"), name,
                                   ActivePowerUp(name), runner->petTarget.get());
        // A gtest ASSERT cannot stand in a function that returns a value, so a failed load is only
        // recorded here. The null goes back to the caller, whose own ASSERT_TRUE then ends the
        // test.
        EXPECT_TRUE(f) << name;
        if (f)
            gm->pets.emplace_back(f);
        return f;
    }
    Vec3 targetAt() const { return runner->petTarget->transform().position(); }
    // The follower standing still on the floor at `x`, no jump pending.
    void standAt(TobrinFollower* f, float x) {
        // Clearing both jump flags and the vertical speed keeps the spawn jump from carrying on
        // after the move. The horizontal speed is left as it was; a test that needs it at zero
        // sets it itself.
        f->transform().setPosition({x, 0, 0});
        f->jump = false;
        f->jumping = false;
        f->velocityV = 0;
    }
};

}  // namespace

TEST_F(FollowerTest, ASummonedPetStandsAboveItsTargetAndPopsInWithItsSpawnEffect) {
    TobrinFollower* dog = summon("Samurai Dog");
    ASSERT_TRUE(dog);
    EXPECT_EQ(dog->gameObject()->name(), "Samurai Dog");
    EXPECT_EQ(dog->activePU.powerUp.name, "Samurai Dog");
    const Vec3 p = dog->transform().position(), t = targetAt();
    EXPECT_FLOAT_EQ(p.x, t.x);
    EXPECT_FLOAT_EQ(p.y, t.y + TobrinFollower::kRespawnHeight);
    EXPECT_TRUE(dog->jump);
    // An empty body would let both visibility loops pass without checking a renderer.
    ASSERT_FALSE(dog->body.empty());
    for (const auto& r : dog->body)
        EXPECT_FALSE(r->visible);
    EXPECT_FALSE(dog->rb2D->simulated());
    engine->run(20);  // a third of a second: past the spawn effect's two beats
    for (const auto& r : dog->body)
        EXPECT_TRUE(r->visible);
    EXPECT_TRUE(dog->rb2D->simulated());
}

TEST_F(FollowerTest, AFollowerMoreThanTenUnitsBehindItsTargetRespawnsButOneAheadDoesNot) {
    gm->inGame = false;  // no running: only the lag check moves it
    struct Case {
        float offset;  // from the target, along x
        bool respawns;
    };
    // The offsets sit half a unit to each side of the limit: 10.5 behind respawns, 9.5 behind does
    // not. The same 10.5 ahead shows that the distance counts in one direction only.
    for (const Case c : {Case{-10.5f, true}, Case{10.5f, false}, Case{-9.5f, false}}) {
        TobrinFollower* dog = summon("Samurai Dog");
        ASSERT_TRUE(dog);
        engine->run(20);
        const Vec3 t = targetAt();
        standAt(dog, t.x + c.offset);
        // The counter is compared by difference, so whatever summoning added to it plays no part.
        const int before = dog->respawns;
        engine->frame();
        EXPECT_EQ(dog->respawns - before, c.respawns ? 1 : 0) << c.offset;
        const Vec3 p = dog->transform().position();
        if (c.respawns) {
            EXPECT_NEAR(p.x, t.x, 1e-3f) << c.offset;
            EXPECT_NEAR(p.y, t.y + TobrinFollower::kRespawnHeight, 0.2f) << c.offset;
            EXPECT_FLOAT_EQ(dog->jumpForce, TobrinFollower::kRespawnJumpForce);
        } else {
            EXPECT_NEAR(p.x, t.x + c.offset, 1e-3f) << c.offset;
        }
        GameObject::destroy(dog->gameObject());
        engine->frame();
    }
}

TEST_F(FollowerTest, AFollowerFallingIntoTheDeadZoneRespawnsBesideItsTargetHalfASecondLater) {
    placeRunner(170, 0);  // past the floor's end: nothing under the pet point
    GameObject* zone = GameObject::create("Dead Zone");
    zone->setLayer(12);
    zone->transform().setPosition({170, -12, 0});
    auto* box = zone->addComponent<platform::BoxCollider2D>();
    // Centred on y -12 and 4 high, the box has its top at -10, the height the wait below looks
    // for. It spans x 70 to 270, well to both sides of the pet.
    box->setSize({200, 4});
    box->setTrigger(true);
    zone->addComponent<DeadZone>()->limitY = -12;
    TobrinFollower* dog = summon("Samurai Dog");
    ASSERT_TRUE(dog);
    const int before = dog->respawns;
    ASSERT_TRUE(frameUntil([&] { return dog->transform().position().y < -10; }, 240))
        << "it never reached the dead zone";
    // Reaching the zone must not respawn the pet at once; it only starts the delay measured next.
    EXPECT_EQ(dog->respawns, before);
    int frames = 0;
    // The limit of 120 frames ends the loop if no respawn comes; the upper bound below then fails.
    while (dog->respawns == before && frames < 120) {
        engine->frame();
        ++frames;
    }
    EXPECT_GE(frames, 25);  // half a second of real time is 30 frames
    EXPECT_LE(frames, 40);
    const Vec3 p = dog->transform().position(), t = targetAt();
    EXPECT_NEAR(p.y, t.y + TobrinFollower::kRespawnHeight, 0.5f);
    EXPECT_NEAR(p.x, t.x, 0.5f);
}

TEST_F(FollowerTest, NoGroundUnderTheHoleRayForThreeStepsStartsAHoleJump) {
    gm->inGame = false;  // standing still at the floor's end
    TobrinFollower* dog = summon("Samurai Dog");
    ASSERT_TRUE(dog);
    engine->run(20);
    standAt(dog, 149.5f);  // the hole ray, ahead of it, is past the floor's end
    engine->frame();       // lands: grounded from here on
    ASSERT_TRUE(dog->grounded);
    // One entry a step pins the jump to exactly the third one: a count that ran too fast or too
    // slow would shift the true. The landing frame above is not part of the three.
    std::vector<bool> jumped;
    for (int i = 0; i < 3; ++i) {
        engine->frame();
        jumped.push_back(dog->jumping);
    }
    EXPECT_EQ(jumped, (std::vector<bool>{false, false, true}));
    EXPECT_FLOAT_EQ(dog->jumpForce, dog->holeJumpForce);
    EXPECT_EQ(dog->holeFrames, 0);
}

TEST_F(FollowerTest, AWallAheadStartsAWallJumpOnlyDuringARun) {
    GameObject* wall = GameObject::create("Wall");
    wall->setLayer(kFloorLayer);
    // With a width of 1 the near face is at x 31, one unit ahead of the pet placed at 30. A height
    // of 2 centred on y 1 makes the wall stand on the floor.
    wall->transform().setPosition({31.5f, 1, 0});
    wall->addComponent<platform::BoxCollider2D>()->setSize({1, 2});
    for (const bool running : {false, true}) {
        gm->inGame = running;
        TobrinFollower* dog = summon("Samurai Dog");
        ASSERT_TRUE(dog);
        engine->run(20);
        standAt(dog, 30);
        dog->velocityH = 0;
        engine->run(3);
        EXPECT_EQ(dog->jumping, running) << running;
        if (running) {
            EXPECT_FLOAT_EQ(dog->jumpForce, dog->wallJumpForce);
        }
        GameObject::destroy(dog->gameObject());
        engine->frame();
    }
}

TEST_F(FollowerTest, TheFirstStepOfARunPutsTheFollowerAtItsCapAroundTheTarget) {
    struct Case {
        float offset;  // own x from the target
        bool hoverboard;
        float cap;
    };
    TobrinFollower* probe = summon("Samurai Dog");
    ASSERT_TRUE(probe);
    // The two speed margins are fields of a follower, so a throwaway pet is summoned to read them
    // before the table is built.
    const float fast = probe->fastSpeed, slow = probe->slowSpeed;
    GameObject::destroy(probe->gameObject());
    // With the runner's cap at 10, a pet close to the target gets 9.9, one 3 behind gets 10 plus
    // the fast margin, or twice that margin on the hoverboard, and one 3 ahead gets 10 minus the
    // slow margin.
    for (const Case c :
         {Case{0.5f, false, kRunnerCap - 0.1f}, Case{-3, false, kRunnerCap + fast},
          Case{-3, true, kRunnerCap + 2 * fast}, Case{3, false, kRunnerCap - slow}}) {
        if (c.hoverboard) {
            destroyerOn();
            PowerUpManager::instance->activePowerUps = {"Hoverboard"};
        }
        gm->inGame = false;
        TobrinFollower* dog = summon("Samurai Dog");
        ASSERT_TRUE(dog);
        engine->run(20);
        // This flag marks a pet that has not yet run. The first frame of the run puts the speed
        // straight at the cap and clears it.
        EXPECT_TRUE(dog->wasntInGame);
        EXPECT_EQ(dog->velocityH, 0);
        standAt(dog, targetAt().x + c.offset);
        gm->inGame = true;
        engine->frame();
        EXPECT_FLOAT_EQ(dog->maxVelocityH, c.cap) << c.offset << " " << c.hoverboard;
        EXPECT_FLOAT_EQ(dog->velocityH, c.cap) << c.offset << " " << c.hoverboard;
        EXPECT_FALSE(dog->wasntInGame);
        // Zeroing the speed shows that the leap to the cap happens once: the next frame adds only
        // one sixtieth of the acceleration.
        dog->velocityH = 0;  // from here it accelerates at the run's rate
        engine->frame();
        EXPECT_NEAR(dog->velocityH, gm->playerAcceleration / 60.0f, 1e-3f);
        GameObject::destroy(dog->gameObject());
        // The manager is shared, so it goes at the end of each case. Otherwise the hoverboard
        // would still be active in the last case, which expects the plain cap.
        if (PowerUpManager::instance)
            GameObject::destroy(PowerUpManager::instance->gameObject());
        engine->frame();
        powerUpsInstance.set(nullptr);
    }
}

TEST_F(FollowerTest, TheWarningBlinkTogglesFiftyTimesIgnoresASecondStartAndEndsVisible) {
    TobrinFollower* dog = summon("Jetpack Dog");
    ASSERT_TRUE(dog);
    engine->run(20);
    dog->gameObject()->sendMessage("Blink");  // the power-up manager's warning
    EXPECT_TRUE(dog->blinkActive);
    EXPECT_FALSE(dog->body.front()->visible);
    // Five toggles in 30 frames is one every 6, so all fifty take about 300 frames. The wait of
    // 400 below leaves room for that.
    engine->run(30);  // half a second: five toggles
    const int32_t left = dog->blinks;
    EXPECT_LT(left, TobrinFollower::kBlinkToggles);
    dog->StartBlink();
    // A restart would put the count back to its full value; an unchanged count shows that the
    // second call did nothing.
    EXPECT_EQ(dog->blinks, left);
    ASSERT_TRUE(frameUntil([&] { return !dog->blinkActive; }, 400));
    EXPECT_EQ(dog->blinks, 0);
    for (const auto& r : dog->body)
        EXPECT_TRUE(r->visible);
}
