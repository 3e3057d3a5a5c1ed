// Faults once found in play: pauses, restarts and deaths that met at a bad moment.
#include <functional>

#include "RunFixture.h"
#include "audio/SoundManager.h"
#include "boot/AnimIntroTobrin.h"
#include "haptics/OWOTCPClient.h"
#include "platform/core/GameObject.h"
#include "powerups/PowerUpManager.h"
#include "services/DataManager.h"
#include "ui/HUDButtons.h"
#include "ui/HUD_Manager.h"

using namespace tobrin;
using namespace platform;

namespace {

// Shared start for these tests: a run in play with its first 20 frames behind it, and pointers to
// the camera group, the runner and the HUD. The helpers put the runner and the horde at chosen
// places relative to the back point, so that a test picks which death detector acts instead of
// waiting for play to bring it about.
class TrapTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        ASSERT_GT(runUntilInGame(), 0);
        engine->run(20);
        // Taken after the run has begun, because the placing helpers read g and r without a check.
        g = group();
        r = PlayerController::instance.get();
        h = HUD_Manager::instance.get();
    }
    void placeRunner(float x, float y) {
        const Vec3 p = r->transform().position();
        // Only x and y are set; z is carried over so the runner keeps his depth.
        r->transform().setPosition({x, y, p.z});
    }
    float backX() const { return g->backPosition->transform().position().x; }
    // The horde two units behind the back point, the runner above its reach: a catch begins.
    void startCatch() {
        const Vec3 hp{backX() - 2, 0, 0};
        g->horde->transform().setPosition(hp);
        // The right edge and the top of the horde's detection box: its position plus the offset to
        // the box's centre plus half the size. With an offset of 1 and a width of 2, say, the
        // right edge lies 2 units ahead of the horde. The runner goes half a unit above that
        // corner.
        const float right = hp.x + g->obstacleDetectOffset.x + g->obstacleDetect.x / 2;
        const float top = hp.y + g->obstacleDetectOffset.y + g->obstacleDetect.y / 2;
        placeRunner(right, top + 0.5f);
        // Called directly so that the catch begins in this call, also when the game is paused and
        // the frames might not make the check.
        gm()->CheckPlayerPosition();
    }
    // The runner inside the horde's reach, behind the back point: the horde kills him.
    void placeInTheHordesReach(float fromBack) {
        // A negative fromBack puts the runner behind the back point, where the touch kills; a
        // positive one puts him ahead of it, where the touch is harmless.
        const float x = backX() + fromBack;
        placeRunner(x, r->transform().position().y);
        // Subtracting the offset puts the centre of the horde's box at the runner's x.
        g->horde->transform().setPosition({x - g->obstacleDetectOffset.x, 0, 0});
    }
    void key(Key k) {
        keys->press(k);
        engine->frame();
        keys->release(k);
        engine->frame();
    }
    // A restart up to the point where it waits for Play.
    void restartAndWaitForPlay(const std::function<void()>& restart) {
        restart();
        // Both signs are needed: the Play overlay is up and time stands still. The loop gives up
        // after 400 frames, and the assertions below then report what did not happen.
        for (int i = 0; i < 400 && !(h->PlayButtonContainerShown() && Time::timeScale() == 0); ++i)
            engine->frame();
        engine->frame();  // the screens show it
        ASSERT_TRUE(h->PlayButtonContainerShown());
        ASSERT_EQ(Time::timeScale(), 0.0f);
    }
    // Pauses, leaves the runner where the horde kills him for 30 frames, then plays on.
    void pausedDeath(bool catchFromAbove) {
        // PauseGame works as a toggle: this call pauses, the second one further down resumes.
        gm()->PauseGame();
        if (catchFromAbove)
            startCatch();
        for (int i = 0; i < 30; ++i) {
            // The catch from above is started once, but the horde's reach is set up again before
            // each frame, so the detector can report the same death up to thirty times.
            if (!catchFromAbove)
                placeInTheHordesReach(-0.5f);
            engine->frame();
        }
        // A death may or may not be counted while paused, so 0 and 1 both pass here; after Play it
        // must be exactly 1.
        EXPECT_LE(gm()->stats.hordeDeaths, 1);
        EXPECT_FALSE(gm()->inRevivingMenu) << "the death waits for the pause to end";
        EXPECT_FALSE(gm()->hordeZombieJumpAnim);
        gm()->PauseGame();
        engine->run(10);  // resumed, but the run stands still until Play
        EXPECT_EQ(Time::timeScale(), 0.0f);
        EXPECT_FALSE(gm()->hordeZombieJumpAnim);
        gm()->PlayPressed();
        for (int i = 0; i < 300 && !gm()->inRevivingMenu; ++i)
            engine->frame();
        ASSERT_TRUE(gm()->inRevivingMenu);
        EXPECT_EQ(gm()->stats.hordeDeaths, 1);
        // Gems to pay for the revive, so that the button revives instead of opening the shop.
        DataManager::instance->firebaseGameData.totalGems = 5;
        HUDButtons::reviveMenuInstance->ReviveMenu_GemsRevive();
        // A second and a half at 60 frames a second, time enough for a second death left in the
        // queue to show itself.
        engine->run(90);
        EXPECT_TRUE(gm()->inGame) << "no queued death ends the revived run";
        EXPECT_FALSE(gm()->inRevivingMenu);
        EXPECT_EQ(gm()->stats.hordeDeaths, 1);
    }
    CameraGroupTrack* g = nullptr;
    PlayerController* r = nullptr;
    HUD_Manager* h = nullptr;
};

}  // namespace

// A catch slows time and leads to the revive menu. If a restart left any of it pending, the new
// run would start slowed or end in a death it never had, so the test looks both while the game
// waits for Play and two seconds into the new run.
TEST_F(TrapTest, ARestartDuringAPausedCatchLeavesNothingOfTheOldRun) {
    startCatch();
    engine->run(3);
    ASSERT_TRUE(gm()->hordeZombieJumpAnim);
    gm()->PauseGame();
    engine->run(10);
    restartAndWaitForPlay([this] { gm()->RestartGame(); });
    gm()->KillPlayer();  // no run: no death
    engine->run(60);
    EXPECT_FALSE(gm()->inRevivingMenu);
    EXPECT_FALSE(h->IsOpen("Revive Menu"));
    EXPECT_FALSE(gm()->hordeZombieJumpAnim);
    gm()->PlayPressed();
    ASSERT_GT(runUntilInGame(), 0);
    engine->run(120);
    EXPECT_EQ(Time::timeScale(), 1.0f) << "the old catch does not hold the new run";
    EXPECT_FALSE(gm()->inRevivingMenu);
    EXPECT_EQ(gm()->stats.hordeDeaths, 0);
    // The runner has moved on from his start, so the new run is really running and not merely free
    // of deaths.
    EXPECT_GT(runnerX(), gm()->startPlayerPos.x);
}

TEST_F(TrapTest, NoPauseOverTheReviveMenuAndARestartClosesIt) {
    gm()->KillPlayer();
    engine->frame();
    ASSERT_TRUE(gm()->inRevivingMenu);
    EXPECT_TRUE(gm()->inRevivingMenu);

    // A restart that does come while the menu is open (the pause menu's button) closes it.
    restartAndWaitForPlay([this] { gm()->RestartGame(); });
    EXPECT_FALSE(gm()->inRevivingMenu);
    EXPECT_FALSE(h->IsOpen("Revive Menu"));
    gm()->PlayPressed();
    ASSERT_GT(runUntilInGame(), 0);
    engine->run(40);
    // A new death in the new run shows that the restart also cleared whatever held back further
    // deaths while the revive menu was open.
    placeInTheHordesReach(-0.5f);
    engine->frame();
    EXPECT_EQ(gm()->stats.hordeDeaths, 1) << "the death detectors act in the new run";
    EXPECT_TRUE(gm()->inRevivingMenu);
}

// Thirty paused frames with the runner where a detector kills him: one death, which waits for
// the game to go on; the revive then paid with gems holds (no queued death ends the run).
TEST_F(TrapTest, DeathsReportedWhilePausedWaitOnceInTheHordesReach) {
    pausedDeath(false);
}

TEST_F(TrapTest, DeathsReportedWhilePausedWaitOnceForTheCatchFromAbove) {
    pausedDeath(true);
}

// The catch plays at its own time scale, and both ways of resuming would otherwise leave the scale
// at 1. One frame later the catch must have put its own scale back.
TEST_F(TrapTest, TheCatchKeepsItsSlowMotionAfterAPause) {
    struct Case {
        const char* what;
        std::function<void()> play;
    };
    const Case cases[] = {
        {"the Play button", [] { HUDButtons::gameHudInstance->Game_PlayStart(); }},
        {"the time scale set to 1", [] { Time::setTimeScale(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew in each round, since the round before has already used a revive and this one
        // must reach the revive menu too.
        gm()->canRevive = true;
        startCatch();
        engine->run(3);
        ASSERT_TRUE(gm()->hordeZombieJumpAnim);
        gm()->PauseGame();
        engine->run(5);
        gm()->PauseGame();
        c.play();
        engine->frame();
        ASSERT_TRUE(gm()->hordeZombieJumpAnim);
        EXPECT_FLOAT_EQ(Time::timeScale(), GameManager::kCatchTimeScale);
        for (int i = 0; i < 300 && !gm()->inRevivingMenu; ++i)
            engine->frame();
        ASSERT_TRUE(gm()->inRevivingMenu);
        // Revives the runner and lets a second pass, so the next case begins its catch from a
        // normal run.
        gm()->RevivePlayer(true);
        engine->run(60);
    }
}

TEST_F(TrapTest, TooFewGemsOnAPhoneOpenTheShopWhichHoldsTheCountdown) {
    // The device is static and outlives the test, so the old value is kept and put back before the
    // last checks.
    const DataManager::Device before = DataManager::GetDevice();
    DataManager::SetDevice(DataManager::Device::Android);
    DataManager::instance->firebaseGameData.totalGems = 0;
    gm()->KillPlayer();
    engine->run(10);
    HUDButtons::reviveMenuInstance->ReviveMenu_GemsRevive();
    EXPECT_TRUE(h->IsOpen("Simple Shop Menu"));
    // At 0.02 a frame, 300 frames are 6 units, more than the countdown's 5: without the hold the
    // run would have ended by now. After the shop closes, the same 300 frames do end it.
    engine->run(300);  // more than 5 units of 0.02 a frame
    EXPECT_TRUE(gm()->inRevivingMenu) << "the countdown stands while the shop is open";
    HUDButtons::simpleShopMenuInstance->StoreMenu_ExitButton();
    engine->run(300);
    DataManager::SetDevice(before);
    EXPECT_FALSE(gm()->inGame) << "the countdown ran out";
    EXPECT_FALSE(gm()->inRevivingMenu);
}

TEST_F(TrapTest, AfterARestartPlayHidesTheDimOverlay) {
    struct Case {
        const char* what;
        std::function<void()> restart;
        std::function<void()> play;
    };
    // The two ways into a restart, and a resume that never touches the Play button: the overlay
    // has to go when time runs again, whoever set it running.
    const Case cases[] = {
        {"the pause menu's RESTART, then the Play button",
         [this] {
             gm()->PauseGame();
             HUDButtons::pauseMenuInstance->PauseMenu_RestartButton();
         },
         [] { HUDButtons::gameHudInstance->Game_PlayStart(); }},
        {"the game-over RESTART, then the Play button",
         [this] {
             gm()->EndGame();
             HUDButtons::gameOverMenuInstance->GameOverMenu_RestartButton();
         },
         [] { HUDButtons::gameHudInstance->Game_PlayStart(); }},
        {"the pause menu's RESTART, then the time scale set to 1",
         [this] {
             gm()->PauseGame();
             HUDButtons::pauseMenuInstance->PauseMenu_RestartButton();
         },
         [] { Time::setTimeScale(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartAndWaitForPlay(c.restart);
        GameObject* overlay = h->Element("Game HUD", "playButtonContainer");
        ASSERT_TRUE(overlay && overlay->activeInHierarchy());
        c.play();
        ASSERT_GT(runUntilInGame(), 0);
        engine->run(30);
        EXPECT_FALSE(h->PlayButtonContainerShown());
        // The HUD's own answer and the object's real visibility are checked separately, because
        // the flag could be right while the overlay still dims the screen.
        EXPECT_FALSE(overlay->activeInHierarchy());
        EXPECT_EQ(Time::timeScale(), 1.0f);
    }
}

TEST_F(TrapTest, DashingOnTheHoverboardNeverTakesTheRunnerOffTheScreen) {
    PowerUpManager::instance->activePowerUps.emplace_back("Hoverboard");
    // A timer far longer than the 1200 frames (20 s), so the hoverboard cannot run out midway.
    PowerUpManager::instance->activePowerUps.back().timer = 1000;
    float farthest = -1000;
    for (int i = 0; i < 1200 && gm()->inGame; ++i) {
        // A dash at frames 0, 61, 122 and so on up to 1159: twenty dashes, if the run lasts, to
        // carry the runner forward.
        if (i % 61 == 0)
            r->StartPush();
        engine->frame();
        // The lead is measured from the camera group, which itself moves, and so tells how far
        // ahead on the screen the runner is.
        const float lead = runnerX() - g->transform().position().x;
        farthest = std::max(farthest, lead);
        ASSERT_LE(lead, g->MaxLead() + 1e-3f) << "frame " << i;
    }
    // Without this the test would also pass if the dashes did nothing: he must have come within
    // half a unit of the line. The next check keeps the line itself below 6 units.
    EXPECT_GT(farthest, g->MaxLead() - 0.5f) << "the dashes did carry him up to the lead line";
    EXPECT_LT(g->MaxLead(), 6.0f);
}

TEST_F(TrapTest, TheHordesHarmlessTouchIsWrittenOncePerContact) {
    auto count = [] {
        const std::string& log = Log::captured();
        int n = 0;
        // Each search starts one character past the last match, so every entry in the log is
        // counted once.
        for (size_t at = log.find("TOUCHING COL"); at != std::string::npos;
             at = log.find("TOUCHING COL", at + 1))
            ++n;
        return n;
    };
    Log::clearCaptured();
    // Thirty frames of touching add one line, not thirty. Moving the horde out of reach ends the
    // contact, so the second round brings the count to 2.
    for (int contact = 1; contact <= 2; ++contact) {
        for (int i = 0; i < 30; ++i) {
            placeInTheHordesReach(0.5f);
            engine->frame();
        }
        EXPECT_EQ(count(), contact);
        g->horde->transform().setPosition({backX() - 7, 0, 0});  // out of reach
        engine->frame();
    }
    EXPECT_TRUE(gm()->inGame);
}

TEST_F(TrapTest, BonusCoinsStillFlyingArePaidAtTheEnd) {
    DataManager* data = DataManager::instance.get();
    const int32_t before = gm()->stats.coinsPicked;
    const int32_t total = data->firebaseGameData.totalCoins;
    gm()->TakePerfect(10);
    engine->run(30);  // the first coin has landed, the last are waiting or in the air
    ASSERT_LT(gm()->stats.coinsPicked, before + 10);
    // Ending the run pays the coins still on their way at once, and the run's coins then go into
    // the record. With 3 picked before and 100 in the record, the run ends at 13 and the record at
    // 113.
    gm()->EndGame();
    EXPECT_EQ(gm()->stats.coinsPicked, before + 10);
    EXPECT_EQ(data->firebaseGameData.totalCoins, total + before + 10);
    // Two more seconds, in which coins left in the air would land and be paid again.
    engine->run(120);
    EXPECT_EQ(gm()->stats.coinsPicked, before + 10) << "not paid twice";
}

TEST_F(TrapTest, TheReviveFlashTheLookBackAndTheEndSounds) {
    auto played = [this](const std::string& clip) {
        const auto sounds = record.sounds();
        return std::count(sounds.begin(), sounds.end(), clip);
    };
    const int flashes = h->ReviveFlashes();
    gm()->KillPlayer();
    engine->frame();
    gm()->RevivePlayer(true);
    EXPECT_EQ(h->ReviveFlashes(), flashes + 1);
    EXPECT_EQ(played("Revive"), 1);

    struct Case {
        float best;
        const char* clip;
    };
    // The run is 10 long in both cases: against a best of a million it is an ordinary end, against
    // 0 a new record.
    for (Case c : {Case{1e6f, "GameOver_Normal"}, Case{0, "GameOver_NewRecord"}}) {
        DataManager::instance->firebaseGameData.totalDistance = c.best;
        // EndGame closes the run, so the flag is raised again for each case.
        gm()->inGame = true;
        gm()->stats.totalDistance = 10;
        const auto before = played(c.clip);
        gm()->EndGame();
        EXPECT_EQ(played(c.clip), before + 1) << c.clip;
    }

    ASSERT_TRUE(AnimIntroTobrin::instance);
    // Fetched before the restart and compared after it: the look back must play on this same
    // animator.
    Animator* anim = r->firstAnimator();
    ASSERT_TRUE(anim);
    restartAndWaitForPlay([this] { gm()->RestartGame(); });
    gm()->PlayPressed();
    engine->run(30);  // 0.35 s after the start
    EXPECT_EQ(AnimIntroTobrin::instance->lookBacks, 1);
    EXPECT_EQ(AnimIntroTobrin::instance->anim.get(), anim) << "on the runner's first controller";
}
