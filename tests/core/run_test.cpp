/*
 * Plays runs frame by frame and checks how the parts work together, from the start of a run
 * through pausing and restarting to the camera group and the horde. Apart from the start and
 * framing tests, each one first runs until the game is in play, then writes state straight into
 * the shared managers, advances a set number of frames and reads the result. Those frame counts
 * matter, because the game keeps moving and rewriting the same state between a write and its
 * check.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "RunFixture.h"
#include "core/CameraGroupTrack.h"
#include "core/GameManager.h"
#include "enemies/HordeInfo.h"
#include "enemies/Zombie.h"
#include "level/Block.h"
#include "level/BlockManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/io/Paths.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Display.h"
#include "player/PlayerController.h"
#include "powerups/PowerUpManager.h"
#include "tools/FrameTrace.h"
#include "ui/HUD_Manager.h"

using namespace tobrin;
using namespace platform;
namespace fs = std::filesystem;

TEST_F(RunTest, TheRunBeginsInTheFrameTheHordeComesInRangeAndSkipsTheFirstTwoBlocks) {
    // Remembers the previous frame's answer, so rangeFrame is set only when the horde comes into
    // range, not while it stays there.
    bool wasInRange = false;
    int rangeFrame = -1, runFrame = -1;
    // Frames are numbered from 1 so that i can be compared with runStartFrame. The loop ends when
    // the run begins or after 1200 frames.
    for (int i = 1; i <= 1200 && runFrame < 0; ++i) {
        engine->frame();
        ASSERT_TRUE(gm() && group());
        if (!wasInRange && group()->hordeInRange)
            rangeFrame = i;
        wasInRange = group()->hordeInRange;
        if (!group()->hordeInRange) {
            EXPECT_FALSE(gm()->inGame) << "frame " << i;
        }
        if (gm()->inGame)
            runFrame = i;
    }
    ASSERT_GT(rangeFrame, 0);
    EXPECT_EQ(runFrame, rangeFrame);
    EXPECT_EQ(gm()->runStartFrame, static_cast<uint64_t>(runFrame));
    EXPECT_EQ(group()->cameraVelocity, gm()->initialPlayerVelocity);
    GameObject* container = BlockManager::instance->blockContainer.get();
    ASSERT_GE(container->childCount(), 4u);
    // The fixture's record is asked for each block separately: the first two must have had no
    // coins or zombies generated, and each later block exactly one call of each kind.
    for (size_t i = 0; i < container->childCount(); ++i) {
        Block* b = container->child(i)->getComponent<Block>();
        EXPECT_EQ(record.count("Block.GenerateCoins", b), i < 2 ? 0 : 1) << "block " << i;
        EXPECT_EQ(record.count("Block.GenerateZombies", b), i < 2 ? 0 : 1) << "block " << i;
    }
    EXPECT_TRUE(HUD_Manager::instance->PauseButtonInteractable());
}

TEST_F(RunTest, TheFrameStepKeepsItsBindingOrder) {
    ASSERT_GT(runUntilInGame(), 0);
    GameObject* z = GameObject::create("Zombie");
    z->setTag("Zombie");
    // The trace can show Zombie_Update only if a zombie exists and has already started, hence the
    // frame before tracing begins.
    z->addComponent<Zombie>();
    engine->frame();  // the zombie starts
    std::vector<std::string> steps;
    // Points at a local vector, so it is set for a single frame and cleared before the vector goes
    // out of scope.
    FrameTrace::steps = &steps;
    engine->frame();
    FrameTrace::steps = nullptr;
    // The whole list is compared, so a missing, repeated or swapped step fails. The camera group
    // comes last, after the runner, the checks and the zombies have had their turn.
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "PowerUpManager.Step", "InputFrame_Manager.InputUpdate",
                         "PlayerController.Player_Update", "GameManager.CheckPlayerPosition",
                         "GameManager.IncrementGameVelocity", "GameManager.UpdateMeters",
                         "GameManager.CheckZoneChange", "Zombie.Zombie_Update",
                         "CameraGroupTrack.ThisUpdate"}));
}

TEST_F(RunTest, PauseFreezesTheRunAndResumingWaitsForPlay) {
    ASSERT_GT(runUntilInGame(), 0);
    engine->run(30);
    // PauseGame is a toggle. The first call sets the time scale to 0 and opens the menu; the
    // second clears pauseState but leaves the time scale at 0, so time moves again only when
    // something sets it.
    gm()->PauseGame();
    EXPECT_TRUE(gm()->pauseState);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(HUD_Manager::instance->IsOpen("Pause Menu"));
    const float x = runnerX();
    engine->run(30);
    // Exact equality is meant: at time scale 0 the runner must not move at all, even over 30
    // frames.
    EXPECT_EQ(runnerX(), x);
    gm()->PauseGame();  // resume: the run stays frozen until Play
    EXPECT_FALSE(gm()->pauseState);
    engine->run(30);
    EXPECT_EQ(runnerX(), x);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(HUD_Manager::instance->PlayButtonContainerShown());
    Time::setTimeScale(1);  // the in-game Play button
    engine->run(10);
    EXPECT_GT(runnerX(), x);
    EXPECT_FALSE(HUD_Manager::instance->PlayButtonContainerShown());
    EXPECT_TRUE(gm()->inGame);
}

TEST_F(RunTest, RestartResetsTheSceneKeepsTheWeeklyRunAndWaitsForPlay) {
    ASSERT_GT(runUntilInGame(), 0);
    gm()->weeklyRun = true;
    std::ofstream(data / "serverData.json") << R"({"weeklyRunSeed": 4242})";  // its seed
    engine->run(120);
    // A planted value, so that the 0 after the restart proves a reset and not merely a run without
    // coins.
    gm()->stats.coinsPicked = 12;
    const int restartsBefore = BlockManager::instance->restarts;
    gm()->RestartGame();
    EXPECT_FALSE(gm()->inGame);
    // Time stopping marks the reset scene as waiting. The 200 frames after the loop show that it
    // keeps waiting and does not start by itself.
    for (int i = 0; i < 400 && Time::timeScale() != 0; ++i)
        engine->frame();  // fade in, reset, fade out
    engine->run(200);
    EXPECT_EQ(Time::timeScale(), 0.0f) << "the restarted run waits for Play";
    EXPECT_TRUE(HUD_Manager::instance->PlayButtonContainerShown());
    EXPECT_EQ(runnerX(), gm()->startPlayerPos.x);
    EXPECT_EQ(gm()->stats.coinsPicked, 0);
    EXPECT_GT(BlockManager::instance->restarts, restartsBefore);
    Time::setTimeScale(1);
    ASSERT_GT(runUntilInGame(), 0);
    // The choice of a weekly run outlives the reset that clears the stats.
    EXPECT_TRUE(gm()->weeklyRun);
}

TEST_F(RunTest, FramingBlendsBetweenNarrowAndWideScreens) {
    engine->frame();
    CameraGroupTrack* g = group();
    ASSERT_TRUE(g);
    struct Case {
        float ratio;
        float expectedSpeed, expectedMargin;
    };
    const CameraResolutionSettings big = g->ratioBig, small = g->ratioSmall;
    // The blend runs between ratios 4:3 and 2, and anything outside is held to the nearer end, so
    // 2.5 gives the wide values and 1 the narrow ones. 1.666667 lies halfway between 1.333333 and
    // 2 and gives the average of both.
    for (Case c : {Case{2.0f, big.cameraSpeed, big.cameraMarginY},
                   Case{2.5f, big.cameraSpeed, big.cameraMarginY},
                   Case{4.0f / 3.0f, small.cameraSpeed, small.cameraMarginY},
                   Case{1.0f, small.cameraSpeed, small.cameraMarginY},
                   Case{1.666667f, (small.cameraSpeed + big.cameraSpeed) / 2,
                        (small.cameraMarginY + big.cameraMarginY) / 2}}) {
        CameraResolutionSettings r;
        r.Lerp(c.ratio);
        EXPECT_NEAR(r.cameraSpeed, c.expectedSpeed, 1e-4) << c.ratio;
        EXPECT_NEAR(r.cameraMarginY, c.expectedMargin, 1e-4) << c.ratio;
        // Lerp fills the settings it is called on and also leaves the ratio on the camera group,
        // although r is only a local here.
        EXPECT_EQ(g->screenRatio, c.ratio);
    }
}

TEST_F(RunTest, CameraGroupSpeedHoverboardCatchCrawlAndHordeLag) {
    ASSERT_GT(runUntilInGame(), 0);
    gm()->incrementalTimeSpeed = 0;  // the speed holds still for the measurement
    engine->run(240);                // up to speed
    CameraGroupTrack* g = group();
    const float v = g->cameraVelocity;
    ASSERT_NEAR(g->velocityH, v, 1e-4);
    PowerUpManager::instance->activePowerUps.emplace_back("Hoverboard");
    engine->frame();
    EXPECT_NEAR(g->velocityH, v * 1.75f, 1e-3);
    engine->frame();
    EXPECT_NEAR(g->velocityH, v * 1.75f, 1e-3) << "stays at 1.75 times, not compounding";
    // With the power-up gone, one frame takes the 1.75 out of the speed before the crawl is
    // measured.
    PowerUpManager::instance->activePowerUps.clear();
    engine->frame();

    gm()->hordeZombieJumpAnim = true;  // the catch: the group crawls at a tenth of its speed
    // The crawl shortens the distance covered but leaves velocityH whole: at a speed of 12 the
    // group would move 0.1 * 12 / 60 = 0.02 in the frame.
    const float before = g->transform().position().x;
    engine->frame();
    EXPECT_NEAR(g->transform().position().x - before, 0.1f * g->velocityH * (1.0f / 60.0f), 1e-4);
    gm()->hordeZombieJumpAnim = false;

    GameObject* horde = g->horde.get();
    const Vec3 back = g->backPosition->transform().position();
    // From 30 behind, one frame must bring the horde to exactly 8 behind the back point. The
    // speeds are set to 0 below so that this limit alone, and no ordinary movement, accounts for
    // the jump.
    horde->transform().setPosition({back.x - 30, 0, 0});
    g->hordeVelocityH = 0;
    g->hordeVelocity = 0;
    g->cameraVelocity = 0;
    g->velocityH = 0;
    engine->frame();
    EXPECT_NEAR(horde->transform().position().x, g->backPosition->transform().position().x - 8,
                1e-4);
}

TEST_F(RunTest, TheHordeKillsOnlyARunnerBehindTheBackPoint) {
    ASSERT_GT(runUntilInGame(), 0);
    CameraGroupTrack* g = group();
    GameObject* runner = PlayerController::instance->gameObject();
    GameObject* horde = g->horde.get();
    // Put the horde so that its reach box covers the runner while he stands right of the
    // back point.
    const float backX = g->backPosition->transform().position().x;
    const Vec3 r = runner->transform().position();
    runner->transform().setPosition({backX + 0.5f, r.y, r.z});
    // Taking off the detection offset puts the box's centre at the runner's x, so the box reaches
    // him while he is still half a unit ahead of the back point.
    horde->transform().setPosition({backX + 0.5f - g->obstacleDetectOffset.x, 0, 0});
    // Emptied so that the message found below must come from this one frame.
    Log::clearCaptured();
    engine->frame();
    EXPECT_TRUE(logged("TOUCHING COL BUT NOT BEHIND BACK POINT"));
    EXPECT_TRUE(gm()->inGame);
    EXPECT_EQ(gm()->stats.hordeDeaths, 0);

    // Read again because the group moved during the frame; with the old value the runner might not
    // be half a unit behind the point.
    const float backNow = g->backPosition->transform().position().x;
    runner->transform().setPosition({backNow - 0.5f, r.y, r.z});
    horde->transform().setPosition({backNow - 0.5f - g->obstacleDetectOffset.x, 0, 0});
    engine->frame();
    EXPECT_EQ(gm()->stats.hordeDeaths, 1);
    EXPECT_TRUE(gm()->inRevivingMenu) << "the first death of a run offers the revive";
}

TEST_F(RunTest, AHordeFigureLeapsOnceWhenTheGroundVanishes) {
    ASSERT_GT(runUntilInGame(), 0);
    engine->run(5);
    HordeInfo* info = HordeInfo::instance.get();
    ASSERT_TRUE(info);
    HordeZombie& z = info->zombiesInHorde.front();
    ASSERT_TRUE(z.grounded && z.anim);
    ASSERT_TRUE(z.isGrounded) << "the figure stands on the ground blocks";
    // Lift the figure's probe far above the ground: the ray no longer reaches it.
    z.offset = 0;
    GameObject* figure = z.figure.get();
    const Vec3 local = figure->transform().localPosition();
    figure->transform().setLocalPosition({local.x, 30, local.z});
    // Detect is called by hand, with no frame in between, so the triggers it sets can be read
    // before anything else handles them.
    z.Detect();
    EXPECT_FALSE(z.isGrounded);
    // Either of the two leaps will do, so the test does not depend on which one is picked.
    const bool jumped = z.anim->isTriggerSet("Jump1") || z.anim->isTriggerSet("Jump2");
    EXPECT_TRUE(jumped);
    // Both are cleared so that a trigger seen after the next Detect could only come from that
    // call. The leap belongs to the moment the ground is lost, not to each check without it.
    z.anim->resetTrigger("Jump1");
    z.anim->resetTrigger("Jump2");
    z.Detect();
    EXPECT_FALSE(z.anim->isTriggerSet("Jump1") || z.anim->isTriggerSet("Jump2"))
        << "no second leap without ground";
    // Back in its old place, with the transforms synced before the next ray, the figure is
    // grounded again by a single Detect.
    figure->transform().setLocalPosition(local);
    Physics2D::syncTransforms();
    z.Detect();
    EXPECT_TRUE(z.isGrounded);
}
