// The game scene's bring-up into the main menu, the way back from a run, and the menus'
// operations that go through the run manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "RunFixture.h"
#include "boot/AssetBundle_Manager.h"
#include "boot/SceneController.h"
#include "enemies/HordeInfo.h"
#include "level/BlockManager.h"
#include "level/Config.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Template.h"
#include "platform/io/Assets.h"
#include "platform/ui/UiText.h"
#include "player/TobrinFollower_Friend.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "ui/HUD_Manager.h"

using namespace tobrin;
using namespace platform;

namespace {

// The scene brought up as the window brings it up: into the main menu, no run started.
class SceneBringUpTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        for (int i = 0; i < 600 && !gm(); ++i)
            engine->frame();
        ASSERT_NE(gm(), nullptr);
        gm()->autoPlay = false;
    }
    // Frames until the bring-up has shown the main menu (the hub exists, the bar is hidden).
    void bringUp() {
        for (int i = 0; i < 600 && !(hud() && hud()->Menu("Main Menu - Panel")); ++i)
            engine->frame();
        ASSERT_NE(hud(), nullptr);
        ASSERT_NE(hud()->Menu("Main Menu - Panel"), nullptr);
        engine->run(150);  // the last steps and the fade-out
        ASSERT_FALSE(gm()->inGame);
    }
    HUD_Manager* hud() const { return HUD_Manager::instance.get(); }
    DataManager* data() const { return DataManager::instance.get(); }
    AssetBundle_Manager* abm() const { return AssetBundle_Manager::instance.get(); }
    // Play from the hub: the run starts as the Play button starts it.
    void play() {
        gm()->weeklyRun = false;
        gm()->CallLoadGameProcess();
        ASSERT_GT(runUntilInGame(), 0);
        engine->run(30);
    }
    // From the run's pause menu back to the main menu, to its end.
    void backToMenu() {
        gm()->ReturnMainMenu();
        for (int i = 0; i < 600 && !(hud() && hud()->Menu("Main Menu - Panel") &&
                                     SceneController::instance && !SceneController::instance->dark);
             ++i)
            engine->frame();
        engine->run(30);
    }
};

TEST_F(SceneBringUpTest, LandsInTheMainMenuWithTheLevelLaidAndTheFadeLifted) {
    bringUp();
    EXPECT_TRUE(gm()->playerRunner);
    ASSERT_TRUE(BlockManager::instance);
    EXPECT_GT(BlockManager::instance->blockContainer->childCount(), 1u);
    SceneController* sc = SceneController::instance.get();
    ASSERT_NE(sc, nullptr);
    EXPECT_FALSE(sc->sliderShown);
    EXPECT_FALSE(sc->dark);
    EXPECT_EQ(gm()->currentVelocityH, 0);
    EXPECT_EQ(gm()->playerAcceleration, 0);
    EXPECT_GT(gm()->initialPlayerVelocity, 0);
    // No friend worn: no companion runs.
    EXPECT_FALSE(gm()->currentFriend);
    // The account screens' user-name rules came with the scene bundle.
    ASSERT_NE(FirebaseManager::instance.get(), nullptr);
    EXPECT_FALSE(FirebaseManager::instance->usernameCharacters.empty());
    EXPECT_TRUE(FirebaseManager::instance->CheckUsernameLetters("TOBRIN7"));
}

TEST_F(SceneBringUpTest, WithoutBundleLoadsTheBarShowsTheShortSteps) {
    ASSERT_NE(abm(), nullptr);
    // The scene's own bundles are there already (the boot opened them); only loading is off.
    for (const char* b : {"scene", "city", "menu"})
        ASSERT_NE(bundles->openNow(b), nullptr) << b;
    abm()->canLoadAssetBundle = false;
    std::vector<float> seen;
    SceneController* sc = SceneController::instance.get();
    ASSERT_NE(sc, nullptr);
    // To the end of the bring-up.
    for (int i = 0; i < 240; ++i) {
        engine->frame();
        if (seen.empty() || seen.back() != sc->sliderValue)
            seen.push_back(sc->sliderValue);
    }
    abm()->canLoadAssetBundle = true;
    ASSERT_NE(hud()->Menu("Main Menu - Panel"), nullptr);
    // Only the steps followed by a wait stay for a frame: 0.25 and 0.75 are overwritten in
    // their frames (0.5 waits for the first blocks, 1 for the last short wait).
    for (float v : {0.5f, 1.0f})
        EXPECT_NE(std::find(seen.begin(), seen.end(), v), seen.end()) << v;
    for (float v : {0.84f, 0.88f, 0.92f})
        EXPECT_EQ(std::find(seen.begin(), seen.end(), v), seen.end()) << v;
}

TEST_F(SceneBringUpTest, AGuestKeepsNoNameAndNoFriendsButThePlaceholder) {
    // Offline there is no account: the records are left as they are.
    UserData& record = data()->firebaseGameData;
    record.username = "Someone";
    record.email = "someone@example.org";
    data()->firebaseSocialData.friendsAdded = {"Null", "a", "b"};
    bringUp();
    EXPECT_EQ(record.username, "Someone");
    EXPECT_EQ(data()->firebaseSocialData.friendsAdded.size(), 3u);
}

TEST_F(SceneBringUpTest, TheFriendFollowsTheEquippedFriend) {
    bringUp();
    // The companion's component as its template will name it.
    ComponentRegistry::add<TobrinFollower_Friend>("TobrinFollower_Friend");
    // A friend template of the test's own: a follower that runs beside the hero.
    auto asset = std::make_unique<TemplateAsset>();
    asset->data = {{"name", "Test Friend"},
                   {"components", nlohmann::json::array({{{"type", "TobrinFollower_Friend"}}})}};
    gm()->friendGamePrefab = asset.get();
    data()->firebaseGameData.activeFriend = "Alba";
    gm()->startRoutine(gm()->UpdateFriendState());
    engine->run(3);
    ASSERT_TRUE(gm()->currentFriend);
    EXPECT_EQ(gm()->currentFriend->target.get(), gm()->playerRunner->friendTarget.get());
    // A second pass with the same friend makes no second companion.
    const Ref<TobrinFollower_Friend> first = gm()->currentFriend;
    gm()->startRoutine(gm()->UpdateFriendState());
    engine->run(3);
    EXPECT_EQ(gm()->currentFriend.get(), first.get());
    EXPECT_EQ(engine->all<TobrinFollower_Friend>().size(), 1u);
    // Taken off in the store: the companion goes.
    data()->firebaseGameData.activeFriend.clear();
    gm()->startRoutine(gm()->UpdateFriendState());
    engine->run(3);
    EXPECT_FALSE(gm()->currentFriend);
    EXPECT_FALSE(first);
}

// What the run made from its bundles is gone by the end of the frame that unloads them, so
// nothing made from an unloaded bundle lives on to be used.
TEST_F(SceneBringUpTest, TheReturnToTheMenuRemovesTheRunsObjectsBeforeItsBundles) {
    bringUp();
    play();
    ASSERT_NE(bundles->get("game"), nullptr);
    ASSERT_TRUE(HordeInfo::instance);
    ASSERT_NE(hud()->Menu("Game HUD"), nullptr);
    gm()->ReturnMainMenu();
    int frames = 0;
    while (bundles->get("game") && frames < 600) {
        engine->frame();
        ++frames;
    }
    ASSERT_EQ(bundles->get("game"), nullptr);
    EXPECT_FALSE(HordeInfo::instance);
    for (const char* m : {"Game HUD", "Pause Menu", "Revive Menu", "Game Over Menu"})
        EXPECT_EQ(hud()->Menu(m), nullptr) << m;
    // The level of the run is gone with it; the generator lays a new one from the city.
    EXPECT_EQ(BlockManager::instance->blockContainer->childCount(), 0u);
    backToMenu();
    EXPECT_NE(hud()->Menu("Main Menu - Panel"), nullptr);
    EXPECT_GT(BlockManager::instance->blockContainer->childCount(), 1u);
    EXPECT_FALSE(gm()->weeklyRun);
}

TEST(ZoneTable, EveryZoneButTheCityIsASideZoneTheFairIncluded) {
    const std::vector<std::string> side = Config::SideZoneNames();
    EXPECT_EQ(side,
              (std::vector<std::string>{"park", "cemetery", "industrial", "military", "fair"}));
    EXPECT_EQ(side.size(), static_cast<size_t>(Config::kZoneCount - 1));
}

TEST_F(SceneBringUpTest, TheMenusOperationsStoreAndShow) {
    bringUp();
    LocalData& settings = data()->localData;
    struct Case {
        void (GameManager::*toggle)(bool);
        bool LocalData::*field;
    };
    for (const Case& c : {Case{&GameManager::CallSfxToggle, &LocalData::sfxOn},
                          Case{&GameManager::CallMusicToggle, &LocalData::musicOn},
                          Case{&GameManager::CallVoiceToggle, &LocalData::voicesOn}}) {
        for (bool state : {false, true}) {
            (gm()->*c.toggle)(state);
            EXPECT_EQ(settings.*c.field, state);
        }
    }
    data()->saveGame = false;
    gm()->UpdateUsername("NewName");
    EXPECT_EQ(data()->firebaseGameData.username, "NewName");
    EXPECT_TRUE(data()->saveGame);

    gm()->GameOverButtonsState(false);
    EXPECT_FALSE(hud()->RestartButtonsInteractable());
    gm()->GameOverButtonsState(true);
    EXPECT_TRUE(hud()->RestartButtonsInteractable());

    // Totals changed directly are on the bar at once.
    data()->firebaseGameData.totalCoins = 4321;
    data()->firebaseGameData.totalDistance = 77.9;
    gm()->SetMainMenuFadeScores();
    GameObject* coins = hud()->Element("Main Menu - Fade", "totalCoinsText");
    GameObject* best = hud()->Element("Main Menu - Fade", "bestMetersText");
    ASSERT_NE(coins, nullptr);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(coins->getComponent<UiText>()->text, GameManager::Digits4(4321));
    EXPECT_EQ(best->getComponent<UiText>()->text, GameManager::Digits4(77));

    record.clear();
    gm()->Call_UIButtonPress();
    const std::vector<std::string> sounds = record.sounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "HudButtonPress"), sounds.end());
}

TEST_F(SceneBringUpTest, AfterADeletionTheStoredAddressGoesAndTheLoginSceneComes) {
    bringUp();
    data()->localData.userEmail = "gone@example.org";
    gm()->startRoutine(gm()->SetMenuScene());
    engine->frame();
    EXPECT_TRUE(data()->localData.userEmail.empty());
    SceneController* sc = SceneController::instance.get();
    ASSERT_NE(sc, nullptr);
    EXPECT_FALSE(sc->dark);  // half a second of real time first
    engine->run(40);
    EXPECT_TRUE(sc->dark);  // the fade to "Login" is under way
}

// Menu -> run -> menu, twenty times in one process: the objects alive in the menu come back to
// the first cycle's count (nothing a run makes is left behind).
TEST_F(SceneBringUpTest, TwentyRunsFromTheMenuLeaveNoObjectBehind) {
    bringUp();
    // A first cycle settles what a session keeps from its first run.
    play();
    backToMenu();
    std::vector<size_t> counts;
    for (int cycle = 0; cycle < 20; ++cycle) {
        play();
        // The menu's level is laid again on the return: the same seed lays the same level.
        BlockManager::firstRunSeed = 2026;
        backToMenu();
        engine->run(60);
        counts.push_back(Object::liveCount());
    }
    // Every cycle ends where the first ended.
    for (size_t i = 1; i < counts.size(); ++i)
        EXPECT_EQ(counts[i], counts[0]) << "cycle " << i;
}

}  // namespace
