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
#include "ui/HUD_Manager.h"

using namespace platform;
using namespace tobrin;

namespace {

// The achievements menu over a paused run, with a claimed, a complete and a started row.
TEST(AchievementPictures, WritesTheAchievementsMenu) {
    const char* folder = std::getenv("TOBRIN_ACHIEVEMENT_SHOTS");
    if (!folder)
        GTEST_SKIP() << "set TOBRIN_ACHIEVEMENT_SHOTS to write the pictures";
    auto window = SdlWindow::open("Tobrin achievements", 1280, 720);
    if (!window)
        GTEST_SKIP() << "no window";
    Log::setQuiet(true);
    const auto data =
        std::filesystem::temp_directory_path() / ("tobrin-ach-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data);
    Paths::setDataFolder(data.string());
    Paths::setStreamingAssets(std::string(TOBRIN_BIN_DIR) + "/StreamingAssets");
    auto engine = std::make_unique<Engine>();
    Input input(std::make_unique<InputScript>());
    UiSystem ui;
    BundleStore bundles(Paths::bundleFolder());
    engine->addSystem(&input);
    engine->addSystem(&ui);
    engine->addSystem(&bundles);
    engine->addSystem(window.get());
    auto boot = std::make_unique<GameBoot>(*engine, bundles);
    GameManager* gm = nullptr;
    for (int i = 0; i < 1200 && !(gm && gm->inGame); ++i) {
        engine->frame();
        gm = GameManager::instance.get();
    }
    ASSERT_TRUE(gm && gm->inGame);
    AchievementsManager& am = *AchievementsManager::instance;
    std::vector<int32_t>& progress = DataManager::instance->firebaseGameData.achievements;
    progress.at(am.IndexOf("Zombie Killer")) = AchievementsManager::kClaimed;
    progress.at(am.IndexOf("Zombie Slayer")) = 37;
    progress.at(am.IndexOf("Stop The Apocalypse")) = 2000;
    progress.at(am.IndexOf("Disco Coffin")) = 12;
    HUD_Manager* hud = HUD_Manager::instance.get();
    ASSERT_TRUE(hud);
    hud->AchievementsState(true);
    engine->run(60);
    window->requestScreenshot(std::string(folder) + "/menu.png");
    engine->frame();
    EXPECT_TRUE(window->screenshotWritten());
    boot.reset();
    for (EngineSystem* s :
         std::initializer_list<EngineSystem*>{&input, &ui, &bundles, window.get()})
        engine->removeSystem(s);
    engine.reset();
    std::filesystem::remove_all(data);
}

}  // namespace
