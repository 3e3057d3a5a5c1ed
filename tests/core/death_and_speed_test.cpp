/*
 * Tests how a run goes wrong and ends: the horde's speed factors, being caught or falling, the
 * revive, and the bookkeeping of the final result. The fixture plays the booted game until a run
 * is in progress; tests then place the runner and the horde by hand and call the game manager's
 * methods directly. Where an outcome needs time, such as the catch or the countdown, they step
 * frames and read the flags, statistics and menus afterwards.
 */
#include "RunFixture.h"
#include "boot/InputRecording.h"
#include "economy/AchievementsManager.h"
#include "enemies/HordeInfo.h"
#include "player/InputFrame_Manager.h"
#include "services/DataManager.h"
#include "tools/Cheats_Manager.h"
#include "ui/HUD_Manager.h"

using namespace tobrin;
using namespace platform;

namespace {

class InRunTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        // A failed ASSERT here keeps the test body from running, so no test uses `g` or `r` while
        // they are still null.
        ASSERT_GT(runUntilInGame(), 0);
        engine->run(20);
        g = group();
        r = PlayerController::instance.get();
    }
    // Keeps the runner's depth; only x and y change.
    void placeRunner(float x, float y) {
        const Vec3 p = r->transform().position();
        r->transform().setPosition({x, y, p.z});
    }
    void placeHorde(float x) { g->horde->transform().setPosition({x, 0, 0}); }
    // Both lines are read from the scene at each call, because the points can move as frames pass.
    float backX() const { return g->backPosition->transform().position().x; }
    float frontX() const { return g->frontPosition->transform().position().x; }
    CameraGroupTrack* g = nullptr;
    PlayerController* r = nullptr;
};

}  // namespace

TEST(Digits, FourAndThreeDigitForms) {
    struct Case {
        int32_t v;
        const char* four;
        const char* three;
    };
    // Zeros are added by the size of the number, not the length of its text: -3 is below 10 and
    // gets as many as 7 does, which gives 000-3. Numbers too long for the form are not cut.
    for (Case c : {Case{0, "0000", "000"}, Case{7, "0007", "007"}, Case{42, "0042", "042"},
                   Case{999, "0999", "999"}, Case{1000, "1000", "1000"},
                   Case{12345, "12345", "12345"}, Case{-3, "000-3", "00-3"}}) {
        EXPECT_EQ(GameManager::Digits4(c.v), c.four) << c.v;
        EXPECT_EQ(GameManager::Digits3(c.v), c.three) << c.v;
    }
}

TEST_F(InRunTest, StableLineAndHordeFactors) {
    struct Case {
        const char* what;
        float runnerFromFront;  // runner x relative to the front line, when stable
        float runnerFromBack;   // runner x relative to the back point, when not stable
        float hordeFromBack;
        float factor;
        bool stable;
    };
    // The offset of the horde's farthest point from the back point. One unit more puts the horde
    // inside that limit (factor 0.85), one unit less puts it beyond (factor 1.0).
    const float farFromBack = g->farestHordePoint->transform().position().x - backX();
    // The first row shows that the stable line, 0.2 behind the front, still counts as stable.
    // Behind the back point the factor climbs with distance, by 0.75 from 0.5 to 1.0 units. The
    // last row has the runner just as far behind, but a horde that is already close drops to 1.0.
    for (Case c :
         {Case{"exactly on the stable line", -0.2f, 0, farFromBack + 1, 0.85f, true},
          Case{"stable, horde beyond its farthest point", 0, 0, farFromBack - 1, 1.0f, true},
          Case{"0.5 ahead of the back point", 0, 0.5f, -6, 1.1f, false},
          Case{"0.5 behind the back point", 0, -0.5f, -6, 2.0f, false},
          Case{"1.0 behind the back point", 0, -1.0f, -6, 2.75f, false},
          Case{"horde within 1.65 of the back point", 0, -1.0f, -1.6f, 1.0f, false}}) {
        SCOPED_TRACE(c.what);
        if (c.stable)
            placeRunner(frontX() + c.runnerFromFront, r->transform().position().y);
        else
            placeRunner(backX() + c.runnerFromBack, r->transform().position().y);
        placeHorde(backX() + c.hordeFromBack);
        // Called directly with no frame in between, so nothing moves and the factor belongs to
        // exactly these positions.
        gm()->CheckPlayerPosition();
        EXPECT_EQ(r->stablePosition, c.stable);
        EXPECT_FLOAT_EQ(g->hordeSpeedMultiplier, c.factor);
        // Cleared so that a position that opened the revive menu cannot influence the next row.
        gm()->inRevivingMenu = false;
    }
}

TEST_F(InRunTest, CaughtAboveTheReachBoxButFallenJustRightOfIt) {
    placeHorde(backX() - 2);
    const Vec3 hp = g->horde->transform().position();
    // The reach box is centred on the horde's position plus an offset, so half its width and
    // height lead to its right and top edges.
    const float right = hp.x + g->obstacleDetectOffset.x + g->obstacleDetect.x / 2;
    const float top = hp.y + g->obstacleDetectOffset.y + g->obstacleDetect.y / 2;
    placeRunner(right, top + 0.5f);
    gm()->CheckPlayerPosition();
    EXPECT_TRUE(gm()->hordeZombieJumpAnim)
        << "a runner above the reach, at its right edge, is caught";
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.35f);
    engine->run(200);  // the catch plays out at 0.35 game speed and reports the death
    EXPECT_FALSE(gm()->hordeZombieJumpAnim);
    EXPECT_EQ(gm()->stats.hordeDeaths, 1);
    EXPECT_TRUE(gm()->inRevivingMenu);
}

TEST_F(InRunTest, AFallJustRightOfTheReachBoxKills) {
    placeHorde(backX() - 2);
    const Vec3 hp = g->horde->transform().position();
    const float right = hp.x + g->obstacleDetectOffset.x + g->obstacleDetect.x / 2;
    // The counterpart of the test above, where the exact right edge still counted as a catch. Here
    // the runner is 0.01 past that edge and below the dead zone, so the death is a fall and no
    // catch animation starts.
    placeRunner(right + 0.01f, gm()->deadZonePoint->transform().position().y - 0.6f);
    gm()->CheckPlayerPosition();
    EXPECT_FALSE(gm()->hordeZombieJumpAnim);
    EXPECT_EQ(gm()->stats.fallDeaths, 1);
}

TEST_F(InRunTest, FirstDeathOffersTheReviveSecondEndsTheRun) {
    gm()->KillPlayer();
    engine->frame();
    EXPECT_TRUE(gm()->inRevivingMenu);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(HUD_Manager::instance->IsOpen("Revive Menu"));
    EXPECT_TRUE(HUD_Manager::instance->ReviveCountdownShown());
    const float x = r->transform().position().x;
    engine->run(10);
    EXPECT_EQ(r->transform().position().x, x) << "the game stands still";
    gm()->RevivePlayer(true);
    EXPECT_FALSE(gm()->inRevivingMenu);
    EXPECT_TRUE(gm()->reviveInmortality);
    // The revive moves the horde to 8 units behind the back point, which gives the runner a head
    // start.
    EXPECT_FLOAT_EQ(g->horde->transform().position().x, backX() - 8);
    // The protection after a revive has to run out first, since the second death must count.
    engine->run(60);
    EXPECT_FALSE(gm()->reviveInmortality);
    gm()->KillPlayer();
    engine->frame();
    EXPECT_FALSE(gm()->inRevivingMenu);
    EXPECT_FALSE(gm()->inGame) << "no second revive in a run";
    EXPECT_TRUE(HUD_Manager::instance->IsOpen("Game Over Menu"));
}

TEST_F(InRunTest, GodModeRevivesAtOnce) {
    Cheats_Manager::instance->godModeActive = true;
    gm()->KillPlayer();
    engine->frame();
    EXPECT_FALSE(gm()->inRevivingMenu);
    EXPECT_TRUE(gm()->inGame);
    // The cheat does not use up the one revive of the run.
    EXPECT_TRUE(gm()->canRevive);
}

// The countdown goes on while the game itself stands still, so it advances per frame and not by
// game time. Only the open shop holds it.
TEST_F(InRunTest, TheCountdownPausesWhileTheSimpleShopIsOpen) {
    gm()->KillPlayer();
    engine->run(60);
    const float fill = HUD_Manager::instance->ReviveCountdownFill();
    EXPECT_LT(fill, 1.0f);
    HUD_Manager::instance->SetState("Simple Shop Menu", true);
    engine->run(60);
    EXPECT_EQ(HUD_Manager::instance->ReviveCountdownFill(), fill);
    HUD_Manager::instance->SetState("Simple Shop Menu", false);
    // About 60 of the 250 frames were used before the shop opened and none while it was open, so
    // some 190 remain; 400 frames run well past the end.
    engine->run(400);  // 5 units of 0.02 per frame: 250 frames in all
    EXPECT_FALSE(gm()->inGame);
    EXPECT_FALSE(gm()->inRevivingMenu);
}

TEST_F(InRunTest, EndOfRunBookkeepingRecordsAndAchievements) {
    DataManager* data = DataManager::instance.get();
    struct Case {
        const char* what;
        bool weekly;
        float distance, bestDistance, bestWeekly;
        bool usedPowerUp;
        bool record;
        float expectBest, expectWeekly;
        std::vector<std::string> achievements;
    };
    // A record needs a strictly greater distance: 500 against a best of 500 is none. A weekly run
    // is measured against the weekly score alone, so 300 beats 200 and leaves the best of 900 as
    // it was. Two of the four achievements at 2000 m are lost once a power-up was used.
    const std::vector<Case> cases{
        {"666 m", false, 666.4f, 1000, 0, false, false, 1000, 0, {"Run Like The Devil"}},
        {"2000 m without power-ups",
         false,
         2000,
         100,
         0,
         false,
         true,
         2000,
         0,
         {"Legs Of Steel", "Run Like The Devil", "Survivor", "Omega Man"}},
        {"2000 m with a power-up",
         false,
         2000,
         100,
         0,
         true,
         true,
         2000,
         0,
         {"Legs Of Steel", "Run Like The Devil"}},
        {"equal to the best", false, 500, 500, 0, false, false, 500, 0, {}},
        {"weekly beats the weekly score only", true, 300, 900, 200, false, true, 900, 300, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // EndGame acts only while a run is in progress, so each case turns the run on again and
        // starts with fresh statistics.
        gm()->inGame = true;
        gm()->weeklyRun = c.weekly;
        gm()->usedPowerUp = c.usedPowerUp;
        gm()->stats = Stats();
        gm()->stats.totalDistance = c.distance;
        gm()->stats.coinsPicked = 10;
        data->firebaseGameData.totalDistance = c.bestDistance;
        data->firebaseGameData.weeklyRunScore = c.bestWeekly;
        // Cleared so that the flag found set below comes from this EndGame.
        data->saveGame = false;
        // Coins add up over the cases, so the gain of 10 is measured from the total just before
        // the call.
        const int32_t coins = data->firebaseGameData.totalCoins;
        record.clear();
        gm()->EndGame();
        EXPECT_FALSE(gm()->inGame);
        EXPECT_EQ(HUD_Manager::instance->RecordPanel(), c.record);
        EXPECT_EQ(data->firebaseGameData.totalDistance, c.expectBest);
        EXPECT_EQ(data->firebaseGameData.weeklyRunScore, c.expectWeekly);
        EXPECT_EQ(record.achievements(), c.achievements);
        EXPECT_EQ(data->firebaseGameData.totalCoins, coins + 10);
        EXPECT_TRUE(data->saveGame);
        EXPECT_EQ(HUD_Manager::instance->GameOverCoins(), "0010");
        gm()->EndGame();  // a second call does nothing
        EXPECT_EQ(data->firebaseGameData.totalCoins, coins + 10);
    }
}

TEST_F(InRunTest, TheWeeklyRunsAutomaticRecordingIsWrittenAtItsEnd) {
    gm()->weeklyRun = true;
    gm()->enableWeeklyRunAutomaticRecord = true;
    InputFrame_Manager* rec = InputFrame_Manager::instance.get();
    // The run became weekly only after it had started, so the recorder is started by hand.
    rec->StartRecording();
    // Frames pass after both the press and the release, so that the recorder sees each as a
    // separate change.
    keys->press(Key::N);
    engine->run(5);
    keys->release(Key::N);
    engine->run(5);
    gm()->EndGame();
    // EndGame stops the recorder by itself; the test never does.
    EXPECT_EQ(rec->inputFrameState, InputFrame_Manager::InputFrameState::None);
    std::string error;
    auto r = InputRecording::load((data / GameManager::kWeeklyRecordingFile).string(), error);
    ASSERT_TRUE(r) << error;
    EXPECT_TRUE(r->weekly);
    EXPECT_EQ(r->seed, gm()->gameSeed);
    // Ten frames were played but only two are stored, one for the press and one for the release:
    // the recording keeps changes of input, not every frame.
    EXPECT_EQ(r->frames.size(), 2u);
}
