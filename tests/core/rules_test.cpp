// The run's rules, one table per shape: speed growth, catch-up and pull-back, the death
// checks' protection, the meters, the zone change, the restart, the end-of-run table.
#include <functional>

#include "../ui/HudTestPeer.h"
#include "RunFixture.h"
#include "boot/AssetBundle_Manager.h"
#include "core/DeadZone.h"
#include "economy/AchievementsManager.h"
#include "level/BlockManager.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "player/TobrinFollower_Friend.h"
#include "powerups/PowerUpManager.h"
#include "services/DataManager.h"
#include "tools/TutorialManager.h"
#include "ui/HUD_Manager.h"

using namespace tobrin;
using namespace platform;

namespace {

// The expected values are worked out by hand from this step: a rate of 0.6 a second becomes 0.01 a
// frame. SetUp checks that the engine really uses it.
constexpr float kDt = 1.0f / 60.0f;

// Counts the messages of one name its object receives.
class MessageCounter : public Component {
public:
    PLATFORM_COMPONENT(MessageCounter, Component)
    std::string message;
    int count = 0;
    // The handler captures this object, so the counter must live as long as messages can reach it.
    // The count starts at 0 and covers only what arrives after this call.
    void listen(const std::string& name) {
        message = name;
        onMessage(name, [this] { ++count; });
    }
};

// Starts each test 20 frames into a live run, with the camera group and the runner at hand. Both
// pointers are fetched once in SetUp and not refreshed, which is why the restart test goes through
// gm() and the singletons instead.
class RulesTest : public RunTest {
protected:
    // A failed ASSERT here keeps the test body from running, so the bodies may use g and r without
    // checks of their own.
    void SetUp() override {
        RunTest::SetUp();
        ASSERT_GT(runUntilInGame(), 0);
        engine->run(20);
        g = group();
        r = PlayerController::instance.get();
        ASSERT_FLOAT_EQ(Time::deltaTime(), kDt);
    }
    // Writes the transform directly and keeps z. The rule under test is then called by hand or by
    // a frame, so the runner is judged from exactly this spot.
    void placeRunner(float x, float y) {
        const Vec3 p = r->transform().position();
        r->transform().setPosition({x, y, p.z});
    }
    // The three lines are read from the scene at each call, because they travel with the camera
    // group. A value kept across engine frames would be out of date.
    float backX() const { return g->backPosition->transform().position().x; }
    float frontX() const { return g->frontPosition->transform().position().x; }
    float veryFrontX() const { return g->veryFrontPosition->transform().position().x; }
    CameraGroupTrack* g = nullptr;
    PlayerController* r = nullptr;
};

}  // namespace

// Calls IncrementGameVelocity by hand, so each row measures exactly one step and no other part of
// the frame takes part.
TEST_F(RulesTest, SpeedAccelerationAndPushScalingGrowUpToTheirCeilings) {
    gm()->incrementalTimeSpeed = 0.6f;     // 0.01 a frame
    gm()->pushScalingTimeModifier = 1.2f;  // 0.02 a frame
    const float maxV = gm()->maxPlayerVelocity, maxPush = gm()->maxPushScaling;
    // v, a and push are the values set before the step; dv, da and dpush are the changes expected
    // from it.
    struct Case {
        const char* what;
        float v, a, push;
        bool tutorial;
        float dv, da, dpush;
    };
    // Each ceiling is tested before the step and the result is not cut back. From maxV - 0.001 the
    // speed still gains 0.01 and ends 0.009 above maxV; from maxV itself it gains nothing. The
    // second row shows that the acceleration is compared with the speed's ceiling, as it stops at
    // maxV while the speed goes on growing from 10.
    const Case cases[] = {
        {"below the ceilings", 10, 6, 1, false, 0.01f, 0.01f, 0.02f},
        {"the acceleration is held to the speed's ceiling", 10, maxV, 1, false, 0.01f, 0, 0.02f},
        {"at the ceilings", maxV, maxV, maxPush, false, 0, 0, 0},
        {"a hair below: one last step past", maxV - 0.001f, 6, maxPush - 0.001f, false, 0.01f,
         0.01f, 0.02f},
        {"the tutorial holds them", 10, 6, 1, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TutorialManager::instance->playingTutorial = c.tutorial;
        g->cameraVelocity = c.v;
        g->cameraAcceleration = c.a;
        gm()->currentPushScaling = c.push;
        gm()->IncrementGameVelocity();
        EXPECT_NEAR(g->cameraVelocity - c.v, c.dv, 1e-5f);
        EXPECT_NEAR(g->cameraAcceleration - c.a, c.da, 1e-5f);
        EXPECT_NEAR(gm()->currentPushScaling - c.push, c.dpush, 1e-5f);
    }
    // The last row leaves the tutorial flag on, and the manager is shared, so it is put back here.
    TutorialManager::instance->playingTutorial = false;
}

// The scaling runs in a straight line from 1 at the initial speed to 2 at the maximum, so the
// midpoint gives 1.5. The runner's cap is the current speed, multiplied by recoverMultiplier only
// while he is pushing. The tutorial changes neither.
TEST_F(RulesTest, TimeForceScalingAndTheSpeedCapsHandedOn) {
    const float v0 = gm()->initialPlayerVelocity, maxV = gm()->maxPlayerVelocity;
    // With equal ends there would be no range to scale over, and the midpoint row would prove
    // nothing.
    ASSERT_NE(v0, maxV);
    struct Case {
        float velocity;
        bool pushing, tutorial;
        float scaling, cap;
    };
    const float mid = (v0 + maxV) / 2, rec = gm()->recoverMultiplier;
    // A multiplier of 1 would make the pushing row look the same as the row without a push.
    ASSERT_NE(rec, 1.0f);
    const Case cases[] = {{v0, false, false, 1, v0},
                          {maxV, false, false, 2, maxV},
                          {mid, true, false, 1.5f, mid * rec},
                          {mid, false, true, 1.5f, mid}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.velocity);
        TutorialManager::instance->playingTutorial = c.tutorial;
        gm()->currentVelocityH = c.velocity;
        r->pushing = c.pushing;
        gm()->IncrementGameVelocity();
        EXPECT_NEAR(r->timeForceScaling, c.scaling, 1e-5f);
        EXPECT_NEAR(r->maxVelocityH, c.cap, 1e-4f);
        // Pets get the plain speed, even in the pushing row where the runner's cap is mid * rec.
        // Empty pet slots are skipped.
        for (const Ref<TobrinFollower>& p : gm()->pets) {
            if (p) {
                EXPECT_EQ(p->maxVelocityH, c.velocity);
            }
        }
    }
    r->pushing = false;
    TutorialManager::instance->playingTutorial = false;
}

// The target is one above the camera's values: speed 13 and acceleration 8 here. A runner who has
// fallen back moves towards it by at most 3 / 60 = 0.05 a call, from either side.
TEST_F(RulesTest, ARunnerFallenBackCatchesUpAndAStableOneKeepsTheCamerasPace) {
    gm()->playerSpeedRecuperationMultipier = 3;  // 0.05 a frame
    g->cameraVelocity = 12;
    g->cameraAcceleration = 7;
    struct Case {
        const char* what;
        bool stable, pushing;
        float v, a;  // before
        float expectV, expectA;
    };
    // From 12.98 a full step would reach 13.03, so the value stops at 13 instead of overshooting.
    // From 14 it comes down to 13.95. A stable runner takes the camera's 12 and 7 at once, unless
    // he is dashing.
    const Case cases[] = {
        {"behind, far below the target", false, false, 10, 5, 10.05f, 5.05f},
        {"behind, within a step of the target", false, false, 12.98f, 7.99f, 13, 8},
        {"behind, above the target", false, false, 14, 9, 13.95f, 8.95f},
        {"stable: the camera's pace", true, false, 10, 5, 12, 7},
        {"stable while dashing: untouched", true, true, 10, 5, 10, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The front line counts as stable. Half a unit ahead of the back point counts as fallen
        // back, yet keeps him out of the horde's ground.
        placeRunner(c.stable ? frontX() : backX() + 0.5f, r->transform().position().y);
        r->pushing = c.pushing;
        gm()->currentVelocityH = c.v;
        gm()->playerAcceleration = c.a;
        gm()->CheckPlayerPosition();
        EXPECT_NEAR(gm()->currentVelocityH, c.expectV, 1e-4f);
        EXPECT_NEAR(gm()->playerAcceleration, c.expectA, 1e-4f);
        // The position check can also report a death, so the flag is cleared to keep one row from
        // affecting the next.
        gm()->inRevivingMenu = false;
    }
    r->pushing = false;
}

// The pull-back is one unit a second, so a single call moves the runner back by kDt, about 0.0167.
TEST_F(RulesTest, ARunnerFarAheadIsPulledBackAtAWalk) {
    const float middle = (frontX() + veryFrontX()) / 2;
    struct Case {
        const char* what;
        float x;
        bool veryForward;
        float expectX;
    };
    // The very-front line itself already counts as too far ahead. The positions are worked out
    // once for the whole table, which holds because no engine frame runs inside the loop and the
    // lines stay where they are.
    const Case cases[] = {
        {"two past the very-front line", veryFrontX() + 2, true, veryFrontX() + 2 - kDt},
        {"on the very-front line", veryFrontX(), true, veryFrontX() - kDt},
        {"between the lines: left alone", veryFrontX() - 0.5f, false, veryFrontX() - 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        placeRunner(c.x, r->transform().position().y);
        gm()->CheckPlayerPosition();
        EXPECT_EQ(r->veryForward, c.veryForward);
        EXPECT_NEAR(runnerX(), c.expectX, 1e-4f);
    }
    // Half the gap between the two lines must be wider than one step, so a single pull-back from
    // the very-front line cannot carry the runner past the middle.
    ASSERT_GT(veryFrontX() - middle, kDt);
}

// Every death detector stands down while the revive menu, the protection after a revive or
// the horde's catch is on; with none of them on, each one kills.
TEST_F(RulesTest, TheDeathChecksStandDownUnderTheReviveProtection) {
    // The loop keeps the last dead zone found under the camera group; the assert ends the test if
    // there is none.
    DeadZone* deadZone = nullptr;
    for (DeadZone* d : g->gameObject()->getComponentsInChildren<DeadZone>(true))
        deadZone = d;
    ASSERT_TRUE(deadZone);
    Collider2D* runnerCollider = r->physicalCollider.get();
    ASSERT_TRUE(runnerCollider);
    const float deadY = gm()->deadZonePoint->transform().position().y;
    struct Detector {
        const char* what;
        std::function<void()> report;
    };
    // Each entry sets up one cause of death and triggers its check. Positions are worked out
    // inside the lambdas, at the moment of the call, because the group moves on between rounds.
    // The fall check puts the horde 7 behind the back point and the runner 3 ahead of it, so only
    // his height, 1 below the dead point, can kill him.
    const Detector detectors[] = {
        {"the fall check",
         [&] {
             g->horde->transform().setPosition({backX() - 7, 0, 0});
             placeRunner(backX() + 3, deadY - 1);
             gm()->CheckPlayerPosition();
         }},
        {"the catch from above",
         [&] {
             const Vec3 hp{backX() - 2, 0, 0};
             g->horde->transform().setPosition(hp);
             placeRunner(hp.x + g->obstacleDetectOffset.x,
                         hp.y + g->obstacleDetectOffset.y + g->obstacleDetect.y);
             gm()->CheckPlayerPosition();
             engine->run(200);  // the catch plays out and reports the death
         }},
        {"the horde's reach",
         [&] {
             placeRunner(backX() - 0.5f, r->transform().position().y);
             g->horde->transform().setPosition({backX() - 0.5f - g->obstacleDetectOffset.x, 0, 0});
             g->Movement();
         }},
        {"the dead zone", [&] { deadZone->OnTriggerEnter2D(runnerCollider); }},
    };
    // flag points at the game's own protection switch. Null marks the control round, where nothing
    // protects the runner and the death must count.
    struct Guard {
        const char* what;
        bool* flag;
    };
    const Guard guards[] = {{"revive menu", &gm()->inRevivingMenu},
                            {"revive protection", &gm()->reviveInmortality},
                            {"catch", &gm()->hordeZombieJumpAnim},
                            {"none", nullptr}};
    // Four detectors against four guards, less the two pairs skipped below, make 14 rounds. The
    // unprotected round comes last for each detector, since it is the one that kills and has to be
    // followed by a revive.
    for (const Detector& d : detectors)
        for (const Guard& guard : guards) {
            SCOPED_TRACE(std::string(d.what) + " / " + guard.what);
            if (std::string(d.what) == "the dead zone" && guard.flag == &gm()->hordeZombieJumpAnim)
                continue;  // the dead zone does not test the catch (the catch holds the body)
            if (std::string(d.what) == "the catch from above" &&
                guard.flag == &gm()->hordeZombieJumpAnim)
                continue;  // the catch itself sets that flag
            // A revive has to be on offer in each round, and fresh stats let the death count start
            // from 0.
            gm()->canRevive = true;
            gm()->stats = Stats();
            if (guard.flag)
                *guard.flag = true;
            d.report();
            engine->frame();
            // Detectors book their deaths under different counters, so the sum lets one check
            // serve them all.
            const int deaths = gm()->stats.hordeDeaths + gm()->stats.fallDeaths;
            // The HUD is asked here instead of inRevivingMenu, because in one round the test
            // itself has set that flag.
            const bool reviveOpened = HUD_Manager::instance->IsOpen("Revive Menu");
            if (guard.flag) {
                *guard.flag = false;
                EXPECT_EQ(deaths, 0);
                EXPECT_FALSE(reviveOpened);
            } else {
                EXPECT_EQ(deaths, 1);
                EXPECT_TRUE(gm()->inRevivingMenu);
                // Puts the runner back into play. The frames after it matter to the next detector,
                // whose rounds would otherwise begin under the protection this revive grants.
                gm()->RevivePlayer(true);
                engine->run(40);  // the protection runs out
            }
            ASSERT_TRUE(gm()->inGame);
        }
}

// The meter shows whole units cut off, not rounded, padded to four digits: 7.9 gives 0007 and
// 123.7 gives 0123. Behind the start the text is left alone, although totalDistance still takes
// the negative value.
TEST_F(RulesTest, TheDistanceMeterAndThePlayTime) {
    struct Case {
        float dx;
        const char* text;  // "" leaves the previous text
    };
    HUD_Manager* h = HUD_Manager::instance.get();
    HUD_ManagerTestPeer::SetDistanceText(*h, "keep");
    // The negative case must stay first: "keep" lasts only until the first row that writes a text.
    for (Case c : {Case{-3, ""}, Case{7.9f, "0007"}, Case{123.7f, "0123"}, Case{1234.5f, "1234"}}) {
        SCOPED_TRACE(c.dx);
        placeRunner(gm()->startPlayerPos.x + c.dx, r->transform().position().y);
        // Play time grows by one frame step at each call, whatever the distance.
        const float played = gm()->stats.totalPlayTime;
        gm()->UpdateMeters();
        EXPECT_NEAR(gm()->stats.totalDistance, c.dx, 1e-3f);
        EXPECT_NEAR(gm()->stats.totalPlayTime - played, kDt, 1e-6f);
        EXPECT_EQ(h->DistanceText(), *c.text ? std::string(c.text) : std::string("keep"));
    }
}

// A zone change needs the block count reached, automatic change on, canChange set and no tutorial.
// The tutorial row goes five blocks past the limit to show that it still holds the change back.
TEST_F(RulesTest, TheZoneChangesWhenItsBlocksAreDoneAndTheBannerShowsThreeSeconds) {
    BlockManager* b = BlockManager::instance.get();
    const int n = b->zoneDurationByBlocks;
    struct Case {
        const char* what;
        int blocks;
        bool autoChange, canChange, tutorial;
        bool changes;
    };
    const Case cases[] = {{"all blocks done", n, true, true, false, true},
                          {"one block short", n - 1, true, true, false, false},
                          {"automatic change off", n, false, true, false, false},
                          {"a change under way", n, true, false, false, false},
                          {"the tutorial", n + 5, true, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TutorialManager::instance->playingTutorial = c.tutorial;
        b->blockNumberInZone = c.blocks;
        gm()->autoZoneChange = c.autoChange;
        b->canChange = c.canChange;
        gm()->CheckZoneChange();
        // A change that starts takes canChange away, so it ends false in the first row and stays
        // true where only the blocks, the automatic switch or the tutorial stood in the way.
        EXPECT_EQ(b->canChange, c.canChange && !c.changes);
    }
    TutorialManager::instance->playingTutorial = false;

    HUD_Manager* h = HUD_Manager::instance.get();
    gm()->Call_Zone("zone_park");
    EXPECT_TRUE(h->HudBool("Sign"));
    EXPECT_EQ(h->ZoneText(), "zone_park");
    // 175 frames are about 2.92 s and the ten more make about 3.08 s, so the two checks close in
    // on three seconds from both sides.
    engine->run(175);
    EXPECT_TRUE(h->HudBool("Sign"));
    engine->run(10);
    EXPECT_FALSE(h->HudBool("Sign"));
}

TEST_F(RulesTest, ARestartUnloadsTheSideZonesAndUnpauses) {
    AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
    ASSERT_TRUE(abm && abm->store);
    const char* const sideZones[] = {"park", "cemetery", "industrial", "military"};
    // The first pass expects the side zones to be gone after the restart, the second expects them
    // kept.
    for (bool keepAll : {false, true}) {
        SCOPED_TRACE(keepAll);
        abm->keepAllGameZonesLoaded = keepAll;
        // Opened again in each pass, since the restart of the first pass unloads them.
        for (const char* z : sideZones)
            ASSERT_TRUE(abm->store->openNow(z)) << z;
        gm()->PauseGame();
        gm()->RestartGame();
        // The restart is spread over many frames; it is taken as done when the Play button shows,
        // with 400 frames as the limit.
        for (int i = 0; i < 400 && !HUD_Manager::instance->PlayButtonContainerShown(); ++i)
            engine->frame();
        EXPECT_FALSE(gm()->pauseState);
        EXPECT_FALSE(HUD_Manager::instance->IsOpen("Pause Menu"));
        for (const char* z : sideZones)
            EXPECT_EQ(abm->store->get(z) != nullptr, keepAll) << z;
        // The city is not a side zone and stays loaded in both passes.
        EXPECT_TRUE(abm->store->get("city"));
        // Brings the game back into a live run, so that the next pass pauses and restarts from the
        // same state.
        gm()->PlayPressed();
        ASSERT_GT(runUntilInGame(), 0);
    }
    abm->keepAllGameZonesLoaded = false;
}

TEST_F(RulesTest, ARevivePutsTheGroundRightUnderTheFirstFourBlocks) {
    GameObject* container = BlockManager::instance->blockContainer.get();
    ASSERT_GE(container->childCount(), 4u);
    // Makes sure there is a child at index 4 even when the container holds just four blocks.
    GameObject* fifth = GameObject::create("Fifth");  // stands for a block placed later
    fifth->setParent(container);
    std::vector<MessageCounter*> counters;
    // The counters listen from before the death, so a message sent twice on the way to the revive
    // would show as 2.
    for (size_t i = 0; i < 5; ++i) {
        counters.push_back(container->child(i)->addComponent<MessageCounter>());
        counters.back()->listen("ReviveFix");
    }
    gm()->KillPlayer();
    engine->frame();
    gm()->RevivePlayer(true);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(counters[i]->count, i < 4 ? 1 : 0) << "block " << i;
}

TEST_F(RulesTest, TheEndOfRunTableAndTheLifetimeRecord) {
    DataManager* data = DataManager::instance.get();
    // A reference to the live record, so the checks after EndGame read what it has written.
    UserData& record = data->firebaseGameData;
    record.stats = Stats();
    record.stats.timesJumped = 100;
    record.stats.gamesPlayed = 4;
    // The totals are not reset, so they are compared by difference, unlike the stats set to known
    // values above.
    const int32_t gems = record.totalGems, coins = record.totalCoins;
    gm()->stats.gemsPicked = 3;
    gm()->stats.coinsPicked = 45;
    gm()->stats.timesJumped = 12;
    gm()->stats.fallDeaths = 1;
    gm()->stats.totalDistance = 678.9f;
    // EndGame counts the run as one game and adds its stats to the record: 100 + 12 = 112 jumps
    // and 4 + 1 = 5 games. The distance 678.9 is shown cut off, as 0678.
    gm()->EndGame();
    HUD_Manager* h = HUD_Manager::instance.get();
    EXPECT_EQ(h->GameOverGems(), "0003");
    EXPECT_EQ(h->GameOverCoins(), "0045");
    EXPECT_EQ(h->GameOverDistance(), "0678");
    EXPECT_EQ(gm()->stats.gamesPlayed, 1);
    EXPECT_EQ(record.totalGems, gems + 3);
    EXPECT_EQ(record.totalCoins, coins + 45);
    EXPECT_EQ(record.stats.timesJumped, 112);
    EXPECT_EQ(record.stats.gamesPlayed, 5);
    EXPECT_EQ(record.stats.fallDeaths, 1);
}

TEST_F(RulesTest, TheDeadZoneCountsAFallOnce) {
    DeadZone* deadZone = nullptr;
    for (DeadZone* d : g->gameObject()->getComponentsInChildren<DeadZone>(true))
        deadZone = d;
    ASSERT_TRUE(deadZone);
    // The fall is counted inside this call, while the revive menu flag is checked only after a
    // frame. The second touch then finds the flag set and adds nothing.
    deadZone->OnTriggerEnter2D(r->physicalCollider.get());
    EXPECT_EQ(gm()->stats.fallDeaths, 1);
    engine->frame();
    EXPECT_TRUE(gm()->inRevivingMenu);
    deadZone->OnTriggerEnter2D(r->physicalCollider.get());
    EXPECT_EQ(gm()->stats.fallDeaths, 1) << "not while the revive menu is open";
}
