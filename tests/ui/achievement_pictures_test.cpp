/*
 * Writes one picture of the achievements menu drawn over a started run, for a person to judge: the
 * checks cover the set-up and that the shot was written, not how it looks. The run comes first,
 * then the progress values in the shared DataManager, then the menu, so the values are in place
 * before it opens.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include "app/GameBoot.h"
#include "core/GameManager.h"
#include "economy/AchievementsManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/io/Bundle.h"
#include "platform/io/Paths.h"
#include "platform/ui/UiSystem.h"
#include "platform/window/SdlWindow.h"
#include "services/DataManager.h"
#include "tests/support/PictureRun.h"
#include "ui/HUD_Manager.h"

using namespace platform;
using namespace tobrin;

namespace {

// The achievements menu over a paused run, with a claimed, a complete and a started row.
TEST(AchievementPictures, WritesTheAchievementsMenu) {
    const char* folder = std::getenv("TOBRIN_ACHIEVEMENT_SHOTS");
    if (!folder)
        GTEST_SKIP() << "set TOBRIN_ACHIEVEMENT_SHOTS to write the pictures";
    auto game = PictureRun::open("Tobrin achievements", 1280, 720);
    if (!game)
        GTEST_SKIP() << "no window";
    GameManager* gm = game->startRun();
    ASSERT_TRUE(gm);
    AchievementsManager& am = *AchievementsManager::instance;
    std::vector<int32_t>& progress = DataManager::instance->firebaseGameData.achievements;
    // Rows are found by title, and at() throws on an index outside the progress list instead of
    // writing past its end.
    progress.at(am.IndexOf("Zombie Killer")) = AchievementsManager::kClaimed;
    progress.at(am.IndexOf("Zombie Slayer")) = 37;
    progress.at(am.IndexOf("Stop The Apocalypse")) = 2000;
    progress.at(am.IndexOf("Disco Coffin")) = 12;
    HUD_Manager* hud = HUD_Manager::instance.get();
    ASSERT_TRUE(hud);
    // CreateMenu names this bundle, so it has to be open by then.
    ASSERT_NE(game->bundles->openNow("menu"), nullptr);
    hud->CreateMenu("Achievements Menu", "menu");
    hud->AchievementsState(true);
    // Sixty frames let the menu settle before the shot.
    game->engine->run(60);
    EXPECT_TRUE(game->shoot(std::string(folder) + "/menu.png"));
}

}  // namespace
