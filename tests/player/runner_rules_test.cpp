// The runner's own rules, one table per shape: his speed, the fall-speed clamp, the wall
// slide, the fall-off look and the stored control side.
#include "../core/RunFixture.h"
#include "platform/core/Engine.h"
#include "platform/physics/Physics2D.h"
#include "powerups/PowerUpManager.h"
#include "services/DataManager.h"

using namespace tobrin;
using namespace platform;

namespace {

// Starts a run and lets it go on for 30 frames. The tests then write the runner's fields and call
// one of his methods directly, with no engine frame between, so each result comes from a single
// step.
class RunnerRulesTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        ASSERT_GT(runUntilInGame(), 0);
        engine->run(30);
        r = PlayerController::instance.get();
        pm = PowerUpManager::instance.get();
        ASSERT_TRUE(r && pm);
        // The expected speeds are worked out for this step length; with another they would be off.
        ASSERT_FLOAT_EQ(Time::deltaTime(), 1.0f / 60.0f);
    }
    // Clears the whole list first, so the hoverboard is the only power-up active, or none is.
    void hoverboard(bool on) {
        pm->activePowerUps.clear();
        if (on)
            pm->activePowerUps.emplace_back(pm->GetPowerUpInfoByName("Hoverboard"));
    }
    // High above every floor: the ground probes find nothing.
    void intoTheAir() {
        const Vec3 p = r->transform().position();
        r->transform().setPosition({p.x, 40, p.z});
        // Physics queries read the physics world, not the transform. Without the sync the probes
        // could still find the floor at the old place.
        Physics2D::syncTransforms();
    }
    PlayerController* r = nullptr;
    PowerUpManager* pm = nullptr;
};

}  // namespace

TEST_F(RunnerRulesTest, SpeedCapDashSpeedAndTheHoverboard) {
    gm()->playerAcceleration = 6;  // 0.1 a frame
    const float dash = r->pushVelocity;
    struct Case {
        const char* what;
        float v, cap;
        bool pushing, board;
        float expect;
    };
    // At 0.1 a frame, 5 becomes 5.1 and 9.95 stops at 10. A dash replaces the accelerated speed,
    // and the hoverboard multiplies either result by 1.75, so 5.1 becomes 8.925.
    const Case cases[] = {
        {"accelerating", 5, 10, false, false, 5.1f},
        {"reaching the cap", 9.95f, 10, false, false, 10},
        {"above the cap", 12, 10, false, false, 10},
        {"dashing", 5, 10, true, false, dash},
        {"on the hoverboard", 5, 10, false, true, 1.75f * 5.1f},
        {"dashing on the hoverboard", 5, 10, true, true, 1.75f * dash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hoverboard(c.board);
        r->velocityH = c.v;
        r->maxVelocityH = c.cap;
        r->pushing = c.pushing;
        r->Movement();
        EXPECT_NEAR(r->velocityH, c.expect, 1e-4f);
    }
    hoverboard(false);
    r->pushing = false;
}

TEST_F(RunnerRulesTest, TheFallSpeedIsClampedByTheForceScaling) {
    struct Case {
        const char* what;
        float v, scaling;
        bool board;
        float expect;
    };
    // The limit is 15 times the force scaling, rising or falling: a scaling of 1.5 gives 22.5. On
    // the hoverboard the scaling does not count, so at 2 the limit stays 15. Starting at 100 keeps
    // one step of gravity from mattering.
    const Case cases[] = {
        {"falling fast", -100, 1, false, -15},
        {"falling fast at twice the force", -100, 2, false, -30},
        {"rising fast", 100, 1.5f, false, 22.5f},
        {"falling fast on the hoverboard", -100, 2, true, -15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hoverboard(c.board);
        intoTheAir();
        r->pendingJump = false;
        r->jumping = false;
        r->pushing = false;
        r->high = false;
        r->velocityV = c.v;
        r->timeForceScaling = c.scaling;
        r->ApplyGravity();
        // Confirms that the step was taken in the air, where the clamp is being tested.
        EXPECT_FALSE(r->generalGround);
        EXPECT_NEAR(r->velocityV, c.expect, 1e-4f);
    }
    hoverboard(false);
    r->timeForceScaling = 1;
}

TEST_F(RunnerRulesTest, PressedAgainstAWallOnTheGroundHeSlidesDown) {
    struct Case {
        bool fronted, jumping;
        float expect;
    };
    // Only a wall in front of a runner who is not jumping gives the slide of -1; taking away
    // either condition leaves the speed at 0.
    for (Case c : {Case{true, false, -1}, Case{false, false, 0}, Case{true, true, 0}}) {
        SCOPED_TRACE(std::to_string(c.fronted) + std::to_string(c.jumping));
        r->velocityV = 0;
        r->fronted = c.fronted;
        r->jumping = c.jumping;
        r->ApplyGravity();
        ASSERT_TRUE(r->generalGround);
        EXPECT_EQ(r->velocityV, c.expect);
    }
    r->jumping = false;
}

TEST_F(RunnerRulesTest, RunningOffAnEdgeShowsTheFallOff) {
    Animator* first = r->firstAnimator();
    ASSERT_TRUE(first && first->isInState("IdleRunBlend"));
    struct Case {
        const char* what;
        float v;  // gravity adds about -1.2 in the step
        bool pendingJump;
        bool fallOff;
    };
    // After gravity the speeds are about -6.2 and -2.2, so the threshold for the look lies between
    // them. The last case repeats the faster fall to show that a pending jump suppresses it.
    const Case cases[] = {{"falling", -5, false, true},
                          {"hardly falling", -1, false, false},
                          {"holding the jump", -5, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A trigger stays set until it is consumed, and no frame runs between the cases, so one
        // left from the case before would be read as this one's.
        first->resetTrigger("FallOff");
        intoTheAir();
        r->pendingJump = c.pendingJump;
        r->velocityV = c.v;
        r->ApplyGravity();
        EXPECT_EQ(first->isTriggerSet("FallOff"), c.fallOff);
    }
    r->pendingJump = false;
}

TEST_F(RunnerRulesTest, TheStoredControlSideIsTheOtherValueOfTheRunners) {
    DataManager* data = DataManager::instance.get();
    ASSERT_TRUE(data);
    using S = PlayerController::ControlsSide;
    struct Case {
        int32_t index;
        S before, side;
    };
    // The first two cases start from the opposite side so that the change shows. Index 5 matches
    // neither side and leaves it as it was, yet the index is stored just as given.
    for (Case c : {Case{1, S::dashRight, S::jumpRight}, Case{0, S::jumpRight, S::dashRight},
                   Case{5, S::jumpRight, S::jumpRight}}) {
        SCOPED_TRACE(c.index);
        r->controlsSide = c.before;
        r->ControlsSideModify(c.index);
        EXPECT_EQ(r->controlsSide, c.side);
        EXPECT_EQ(data->localData.controlsSide, c.index);
    }
}
