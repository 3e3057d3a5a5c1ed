#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "economy/DailyRewardManager.h"
#include "services/DataManager.h"
#include "tests/support/PictureRun.h"
#include "ui/HUDButtons.h"
#include "ui/HUD_Manager.h"

using namespace tobrin;

// Pictures of the daily reward menu, waiting and claimable, for a look by eye: set
// TOBRIN_DAILY_SHOTS to a folder and run under a display (xvfb-run).
TEST(DailyRewardPictures, WritesTheMenuWaitingAndClaimable) {
    const char* folder = std::getenv("TOBRIN_DAILY_SHOTS");
    if (!folder)
        GTEST_SKIP() << "set TOBRIN_DAILY_SHOTS to write the pictures";
    auto game = PictureRun::open("Tobrin daily reward", 1280, 720);
    if (!game)
        GTEST_SKIP() << "no window";
    platform::Engine* engine = game->engine.get();
    auto shoot = [&](const std::string& name) {
        EXPECT_TRUE(game->shoot(std::string(folder) + "/" + name + ".png")) << name;
    };
    ASSERT_TRUE(game->startRun());
    engine->run(60);
    platform::Time::setTimeScale(0);  // the run stands still behind the menu
    DailyRewardData& daily = DataManager::instance->firebaseDailyRewardData;
    // Without a time server the clock reads 0: the next reward in 1 h 2 min 5 s.
    daily.day = 2;
    daily.nextStamp = 3725;
    // The menu belongs to the main menus: made here from their bundle over the run.
    ASSERT_NE(game->bundles->openNow("menu"), nullptr);
    HUD_Manager::instance->CreateMenu("Daily Reward Menu", "menu");
    HUDButtons::OpenDailyReward();
    engine->run(20);
    shoot("daily-reward-waiting");
    daily.nextStamp = 0;  // the window is open
    DailyRewardManager::instance->CallOpenRewardPanel();
    engine->run(20);
    shoot("daily-reward-claimable");
    DailyRewardManager::instance->CallClaimReward();
    engine->run(12);
    shoot("daily-reward-claiming");
    engine->run(60);  // the next pass: the following day waits
    shoot("daily-reward-claimed");
}
