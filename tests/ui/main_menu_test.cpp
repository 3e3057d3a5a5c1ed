/*
 * Brings the game scene up without a run and works the main menu by clicking its buttons: the
 * hub's Play, the run chooser on the top bar, and the buttons that lead from a run back to the
 * menus. A press goes through the HUD manager to the button, one frame follows, and the tests then
 * read the result from the game manager, the save data or the menu texts. The fixture must turn
 * automatic play off before the scene starts its own run. A last test writes pictures of the menus
 * and needs a window.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../core/RunFixture.h"
#include "boot/AssetBundle_Manager.h"
#include "economy/StoreManager.h"
#include "level/BlockManager.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiText.h"
#include "platform/window/SdlWindow.h"
#include "services/DataManager.h"
#include "tests/support/PictureStage.h"
#include "ui/HUDButtons.h"
#include "ui/HUD_Manager.h"
#include "ui/Registration.h"

using namespace tobrin;
using namespace platform;

namespace {

// CreateMenu receives these strings, and Menu and Element find the menus by them again, so both
// uses must match exactly.
const char* const kHub = "Main Menu - Panel";
const char* const kTopBar = "Main Menu - Fade";

// The game scene brought up without starting a run, standing in the main menu.
class MainMenuTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        // The managers appear over several frames. Each wait is limited to 600, so a scene that
        // never comes up fails at the assertion and does not hang.
        for (int i = 0; i < 600 && !gm(); ++i)
            engine->frame();
        ASSERT_NE(gm(), nullptr);
        gm()->autoPlay = false;  // the hub's Play starts the run
        for (int i = 0; i < 600 && !(hud() && BlockManager::instance); ++i)
            engine->frame();
        ASSERT_NE(hud(), nullptr);
        engine->run(60);  // the bring-up's last steps
        ASSERT_FALSE(gm()->inGame);
        // If the scene has not built the hub, it is made here; the bundle is opened first because
        // both menus are created from it.
        if (!hud()->Menu(kHub)) {
            ASSERT_NE(bundles->openNow("menu"), nullptr);
            hud()->CreateMenu(kHub, "menu");
            hud()->CreateMenu(kTopBar, "menu");
            hud()->MainMenuPanelState(true);
            hud()->MainMenuFadeState(true);
        }
        engine->frame();
        ASSERT_NE(hud()->Menu(kHub), nullptr);
        ASSERT_NE(hud()->Menu(kTopBar), nullptr);
    }
    HUD_Manager* hud() const { return HUD_Manager::instance.get(); }
    DataManager* data() const { return DataManager::instance.get(); }
    // Clicks the button directly, without a pointer, and steps one frame so that its effects are
    // in place when the caller looks. It insists only that the button is active in the hierarchy;
    // a test that cares whether it is interactable checks that itself.
    void press(const char* menu, const char* button) {
        GameObject* g = hud()->Element(menu, button);
        ASSERT_NE(g, nullptr) << button;
        ASSERT_TRUE(g->activeInHierarchy()) << button;
        g->getComponent<UiButton>()->click();
        engine->frame();
    }
    std::string text(const char* menu, const char* element) const {
        GameObject* g = hud()->Element(menu, element);
        UiText* t = g ? g->getComponent<UiText>() : nullptr;
        return t ? t->text : "<none>";
    }
    int restarts() const { return BlockManager::instance->restarts; }
    void playsAtOnce(bool weeklyEnabled, bool tutorial);
    void returnsThrough(const char* menu);
};

TEST_F(MainMenuTest, PlayOpensTheChooserWhoseNormalRunIsNotWeekly) {
    gm()->weeklyRun = true;  // left from an earlier weekly run
    const int before = restarts();
    press(kHub, "playButton");
    EXPECT_TRUE(HUDButtons::GameModeChooserOpen());
    EXPECT_FALSE(gm()->inGame);
    // Emptied so that the first sound recorded afterwards is the one this press makes.
    record.clear();
    press(kTopBar, "normalRunButton");
    EXPECT_FALSE(HUDButtons::GameModeChooserOpen());
    EXPECT_FALSE(gm()->weeklyRun);
    EXPECT_EQ(record.sounds().at(0), "HudPlayPress");
    EXPECT_GT(runUntilInGame(), 0);
    EXPECT_FALSE(gm()->weeklyRun);
    EXPECT_EQ(restarts(), before);  // the level laid at the scene's start is the one run
}

TEST_F(MainMenuTest, WeeklyRunRestartsTheGeneratorOnThePublishedSeed) {
    // Without a backend the published seed is the data folder's server settings.
    std::ofstream(RunTest::data / "serverData.json") << R"({"weeklyRunSeed": "4242"})";
    const int before = restarts();
    press(kHub, "playButton");
    press(kTopBar, "weeklyRunButton");
    EXPECT_FALSE(HUDButtons::GameModeChooserOpen());
    EXPECT_TRUE(gm()->weeklyRun);
    // A weekly run needs the published seed, so the level laid at the scene's start cannot serve
    // and the generator restarts exactly once. A normal run keeps that level.
    EXPECT_EQ(restarts(), before + 1);
    EXPECT_GT(runUntilInGame(), 0);
    EXPECT_TRUE(gm()->weeklyRun);
    // The settings file holds the seed as the text "4242"; the game must end up with the number.
    EXPECT_EQ(gm()->gameSeed, 4242);
}

TEST_F(MainMenuTest, TheChooserClosesWithoutARun) {
    press(kHub, "playButton");
    ASSERT_TRUE(HUDButtons::GameModeChooserOpen());
    press(kTopBar, "closeButton");
    EXPECT_FALSE(HUDButtons::GameModeChooserOpen());
    // Half a second or so of frames, so that a run started late by the closed chooser would show.
    engine->run(30);
    EXPECT_FALSE(gm()->inGame);
    EXPECT_NE(hud()->Menu(kHub), nullptr);
}

// With weekly runs off, or the tutorial asked for, Play starts a normal run at once.
void MainMenuTest::playsAtOnce(bool weeklyEnabled, bool tutorial) {
    gm()->enableWeeklyRun = weeklyEnabled;
    data()->localData.playTutorial = tutorial;
    // Set beforehand so that the checks prove Play clears it, not that it was never set.
    gm()->weeklyRun = true;
    press(kHub, "playButton");
    EXPECT_FALSE(HUDButtons::GameModeChooserOpen());
    EXPECT_FALSE(gm()->weeklyRun);
    data()->localData.playTutorial = false;  // the run itself without the lessons
    EXPECT_GT(runUntilInGame(), 0);
    EXPECT_FALSE(gm()->weeklyRun);
}

TEST_F(MainMenuTest, WithoutWeeklyRunsPlayStartsANormalRunAtOnce) {
    playsAtOnce(false, false);
}

TEST_F(MainMenuTest, WithTheTutorialAskedForPlayStartsANormalRunAtOnce) {
    // Weekly runs stay enabled here, so only the tutorial can be the reason that the chooser does
    // not open.
    playsAtOnce(true, true);
}

TEST_F(MainMenuTest, TheTopBarShowsTheRecordAndFollowsItsChanges) {
    // A reference to the live record, so the changes below reach the bar without any call; it
    // hides the fixture's sound record of the same name.
    UserData& record = data()->firebaseGameData;
    record.totalCoins = 1234;
    record.totalGems = 7;
    // Distances are cut, not rounded: 88.9 shows as 0088. Numbers are padded to four digits, yet
    // longer ones such as 12345 are shown whole.
    record.totalDistance = 88.9f;
    engine->frame();
    EXPECT_EQ(text(kTopBar, "totalCoinsText"), "1234");
    EXPECT_EQ(text(kTopBar, "totalGemsText"), "0007");
    EXPECT_EQ(text(kTopBar, "bestMetersText"), "0088");
    record.totalGems = 12345;
    record.totalDistance = 1500;
    engine->frame();
    EXPECT_EQ(text(kTopBar, "totalCoinsText"), "1234");
    EXPECT_EQ(text(kTopBar, "totalGemsText"), "12345");
    EXPECT_EQ(text(kTopBar, "bestMetersText"), "1500");
    // The store's payments are counted on this bar and its icons fly to it; while it counts,
    // its count is what the bar shows.
    EXPECT_EQ(StoreManager::totalsBarScreen.get(), hud()->Menu(kTopBar));
    ASSERT_TRUE(StoreManager::instance);
    StoreManager::instance->adding = true;
    record.totalCoins = 1000;
    engine->frame();
    EXPECT_EQ(text(kTopBar, "totalCoinsText"), "1234");
    // Once the counting ends, the bar reads the record again and drops to 1000.
    StoreManager::instance->adding = false;
    engine->frame();
    EXPECT_EQ(text(kTopBar, "totalCoinsText"), "1000");
}

TEST_F(MainMenuTest, GemsReviveAtTheExactCostLeavesNoneOneFewerOpensTheShopButNotOnWindows) {
    ASSERT_TRUE(StoreManager::instance);
    // Fixed here so that the cases sit on both sides of the limit: 12 gems pay exactly and leave
    // 0, while 11 are one too few and stay 11.
    StoreManager::instance->resurrectionGemCost = 12;
    press(kHub, "playButton");
    press(kTopBar, "normalRunButton");
    ASSERT_GT(runUntilInGame(), 0);
    ASSERT_TRUE(HUDButtons::reviveMenuInstance);
    struct Case {
        int gems;
        DataManager::Device device;
        int gemsAfter;
        bool saved, shopOpen;
    };
    // Paying sets the save flag and keeps the shop closed. Falling short saves nothing and opens
    // the shop on Android but not on Windows.
    const Case cases[] = {{12, DataManager::Device::Android, 0, true, false},
                          {11, DataManager::Device::Android, 11, false, true},
                          {11, DataManager::Device::Windows, 11, false, false}};
    const DataManager::Device before = DataManager::GetDevice();
    for (const Case& c : cases) {
        DataManager::SetDevice(c.device);
        data()->firebaseGameData.totalGems = c.gems;
        // The save flag and the shop are reset for each case, so what is read afterwards comes
        // from this press and not from the case before.
        data()->saveGame = false;
        hud()->SimpleShopMenuState(false);
        HUDButtons::reviveMenuInstance->ReviveMenu_GemsRevive();
        EXPECT_EQ(data()->firebaseGameData.totalGems, c.gemsAfter) << c.gems;
        EXPECT_EQ(data()->saveGame, c.saved) << c.gems;
        EXPECT_EQ(hud()->simpleShopOpen, c.shopOpen) << c.gems;
        EXPECT_EQ(hud()->IsOpen("Simple Shop Menu"), c.shopOpen) << c.gems;
    }
    DataManager::SetDevice(before);
}

// The run's two ways back to the menus take presses and leave the run.
void MainMenuTest::returnsThrough(const char* menu) {
    press(kHub, "playButton");
    press(kTopBar, "normalRunButton");
    ASSERT_GT(runUntilInGame(), 0);
    engine->run(10);
    const int returns = gm()->mainMenuReturns;
    // The pause menu is reached through its button in the running game; the game over menu is
    // opened directly, which spares the test from having to lose a run.
    if (std::string(menu) == "Pause Menu") {
        press("Game HUD", "pauseButton");
        ASSERT_TRUE(gm()->pauseState);
    } else {
        hud()->GameOverState(true);
        engine->frame();
    }
    GameObject* button = hud()->Element(menu, "mainMenuButton");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->getComponent<UiButton>()->isInteractable());
    record.clear();
    press(menu, "mainMenuButton");
    EXPECT_EQ(gm()->mainMenuReturns, returns + 1);
    // Taken once, so that both iterators of the search belong to the same list. The sound may
    // stand anywhere in it, since returning to the menus may play others.
    const std::vector<std::string> sounds = record.sounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "HudButtonPress"), sounds.end());
}

TEST_F(MainMenuTest, ThePauseMenusMainMenuButtonReturnsToTheMenus) {
    returnsThrough("Pause Menu");
}

TEST_F(MainMenuTest, TheGameOverMenusMainMenuButtonReturnsToTheMenus) {
    returnsThrough("Game Over Menu");
}

// Pictures of the hub, the top bar and the chooser for a look by eye: set TOBRIN_MENU_SHOTS to
// a folder and run under an X server (xvfb-run).
TEST(MainMenuPictures, WritesTheHubAndTheChooserAtBothAspects) {
    const char* folder = std::getenv("TOBRIN_MENU_SHOTS");
    if (!folder)
        GTEST_SKIP() << "set TOBRIN_MENU_SHOTS to write the pictures";
    // At a height of 720 these widths are 16:9, 4:3 and 7:3. Each gets a stage of its own, so
    // nothing carries over from one size to the next.
    for (int width : {1280, 960, 1680}) {
        test_support::PictureStage stage("Tobrin menu", width, 720);
        if (!stage.ok())
            GTEST_SKIP() << "no window";
        ASSERT_TRUE(stage.open({"menu"}));
        HUD_Manager* hud = GameObject::create("HUD & Menu Manager")->addComponent<HUD_Manager>();
        hud->CreateMenu(kHub, "menu");
        hud->CreateMenu(kTopBar, "menu");
        hud->MainMenuPanelState(true);
        hud->MainMenuFadeState(true);
        const std::string suffix = "-" + std::to_string(width);
        auto shoot = [&](const std::string& name) {
            EXPECT_TRUE(stage.shoot(std::string(folder) + "/" + name + suffix + ".png", 20))
                << name;
        };
        // The warning badges are switched on by hand so that the picture shows them; any the hub
        // lacks is passed over.
        for (const char* m : {"achievementsWarning", "dailyRewardWarning", "registeredWarning"})
            if (GameObject* g = hud->Element(kHub, m))
                g->setActive(true);
        shoot("main-menu");
        hud->Element(kTopBar, "gameModeFade")->setActive(true);
        shoot("main-menu-chooser");
    }
}

}  // namespace
