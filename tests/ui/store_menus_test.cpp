// The store menu's frame and sections, and the unlock panel, from the packed bundles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "boot/AssetBundle_Manager.h"
#include "core/GameManager.h"
#include "economy/StoreManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/io/Assets.h"
#include "platform/io/Bundle.h"
#include "platform/io/Paths.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiText.h"
#include "platform/window/SdlWindow.h"
#include "tests/support/PictureStage.h"
#include "ui/HUDButtons.h"
#include "ui/HUD_Manager.h"

using namespace tobrin;
using namespace platform;

namespace {

// Each test gets its own engine, an empty scene and the real packed bundles, so the buttons
// pressed here are those of the built menu. The tests click elements by name and read the outcome
// from the state of store and hud, which are plain pointers to components and are not deleted
// here.
class StoreMenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Paths::setStreamingAssets(std::string(TOBRIN_BIN_DIR) + "/StreamingAssets");
        engine = std::make_unique<Engine>();
        engine->scenes().createScene("Test");
        // The folder is derived from the streaming assets path, so that path has to be set before
        // the store is made.
        bundles = std::make_unique<BundleStore>(Paths::bundleFolder());
        // The engine gets a plain pointer while the fixture stays the owner, so the store has to
        // outlive the engine.
        engine->addSystem(bundles.get());
        // A failed ASSERT leaves SetUp at once. GoogleTest then skips the test body, so no test
        // runs with hud still null, but TearDown is still called.
        ASSERT_NE(bundles->openNow("menu"), nullptr);
        ASSERT_NE(bundles->openNow("scene"), nullptr);
        GameObject::create("Bundles")->addComponent<AssetBundle_Manager>()->store = bundles.get();
        store = GameObject::create("Store")->addComponent<StoreManager>();
        hud = GameObject::create("HUD & Menu Manager")->addComponent<HUD_Manager>();
        // Keys read as themselves: the texts show which key they were given.
        StoreManager::translate = [](const std::string& key) { return key; };
        StoreManager::bundles = bundles.get();
        hud->CreateMenu("Store Menu", "menu");
        ASSERT_TRUE(hud->Menu("Store Menu"));
        // One frame lets the components made above start before a test drives them.
        engine->frame();
    }
    void TearDown() override {
        // The pointer is static and would otherwise still point at this test's store when the next
        // test begins.
        StoreManager::bundles = nullptr;
        // The engine goes first because it holds the pointer given to addSystem. Left to the
        // members' own destruction the order would be the reverse, since bundles is declared after
        // engine.
        engine.reset();
        bundles.reset();
    }
    GameObject* element(const std::string& name) const { return hud->Element("Store Menu", name); }
    // The click goes straight to the button component, without a pointer position. An ASSERT here
    // leaves only this helper, so after a missing button the calling test is marked as failed but
    // runs on.
    void press(const std::string& name) {
        GameObject* g = element(name);
        ASSERT_TRUE(g) << name;
        UiButton* b = g->getComponent<UiButton>();
        ASSERT_TRUE(b) << name;
        b->click();
    }
    // Opens the store and waits until its frame has shown its first section.
    void openStore() {
        hud->StoreState(true);
        engine->run(40);
    }

    std::unique_ptr<Engine> engine;
    std::unique_ptr<BundleStore> bundles;
    StoreManager* store = nullptr;
    HUD_Manager* hud = nullptr;
};

// The fixture builds only the store menu, so the main menu panel is added here to see it give way
// to the store and come back.
TEST_F(StoreMenusTest, OpeningShowsTheFirstSectionAndClosesTheHub) {
    hud->CreateMenu("Main Menu - Panel", "menu");
    ASSERT_TRUE(hud->Menu("Main Menu - Panel"));
    hud->MainMenuPanelState(true);
    ASSERT_FALSE(element("storeContainer")->activeSelf()) << "the frame starts empty";
    openStore();
    EXPECT_TRUE(hud->IsOpen("Store Menu"));
    EXPECT_FALSE(hud->IsOpen("Main Menu - Panel"));
    EXPECT_TRUE(store->inStore);
    EXPECT_TRUE(element("storeContainer")->activeInHierarchy());
    // The loading sign and the container take turns: one is hidden while the other shows, and
    // closing turns them round again.
    EXPECT_FALSE(element("storeLoading")->activeSelf());
    EXPECT_EQ(store->currentSection, 0);
    EXPECT_TRUE(store->buyingSkin);

    // The open flags are checked straight after the call, but the container only after 40 more
    // frames, because emptying the frame takes time.
    hud->StoreState(false);
    EXPECT_FALSE(hud->IsOpen("Store Menu"));
    EXPECT_TRUE(hud->IsOpen("Main Menu - Panel"));
    EXPECT_FALSE(store->inStore);
    engine->run(40);
    EXPECT_FALSE(element("storeContainer")->activeSelf());
    EXPECT_TRUE(element("storeLoading")->activeSelf());
    EXPECT_FALSE(store->buyingSkin) << "closing clears the kind";
    EXPECT_FALSE(element("storePanel")->activeInHierarchy());
}

// The order starts at 4 because section 0 is already showing, and no number follows itself, so
// each press is a real change. It ends at 0, which the skin check after the loop relies on.
TEST_F(StoreMenusTest, EachSectionButtonShowsItsSectionAlone) {
    openStore();
    for (int shown : {4, 1, 3, 2, 0}) {
        SCOPED_TRACE(shown);
        press("storeSectionButton" + std::to_string(shown));
        EXPECT_EQ(store->currentSection, shown);
        // All sections are checked after each press, so one left visible is found too. The shown
        // section's button is the one that cannot be pressed, and the only one with its logo
        // visible.
        for (int i = 0; i < StoreManager::kSections; ++i) {
            const std::string n = std::to_string(i);
            EXPECT_EQ(element("storeSection" + n)->activeSelf(), i == shown) << i;
            GameObject* button = element("storeSectionButton" + n);
            EXPECT_EQ(button->getComponent<UiButton>()->interactable, i != shown) << i;
            EXPECT_EQ(Ui::findObject(button, "Section Logo")->activeSelf(), i == shown) << i;
        }
    }
    EXPECT_TRUE(store->buyingSkin);
    // The kinds exclude each other: going from section 0 to section 4 sets the currency flag and
    // must also clear the skin flag.
    press("storeSectionButton4");
    EXPECT_TRUE(store->buyingCurrency);
    EXPECT_FALSE(store->buyingSkin);
}

// One button serves two layers. The first press takes away only the simple shop, and the second,
// with no shop open, closes the store.
TEST_F(StoreMenusTest, TheExitClosesTheSimpleShopFirst) {
    openStore();
    hud->SimpleShopMenuState(true);
    press("storeExitButton");
    EXPECT_FALSE(hud->simpleShopOpen);
    EXPECT_TRUE(hud->IsOpen("Store Menu")) << "the store stays under the closed shop";
    press("storeExitButton");
    EXPECT_FALSE(hud->IsOpen("Store Menu"));
}

TEST_F(StoreMenusTest, TheAvatarArrowsMovePageByPageAndWrapAtBothEnds) {
    // Three empty pages are enough, as only the index is checked. From page 0 one step back gives
    // 2, then four steps forward give 0, 1, 2 and 0.
    store->avatarPages.resize(3);
    openStore();
    press("storeSectionButton3");
    press("avatarPreviousButton");
    EXPECT_EQ(store->currentAvatarPage, 2) << "before the first page comes the last";
    for (int expected : {0, 1, 2, 0}) {
        press("avatarNextButton");
        EXPECT_EQ(store->currentAvatarPage, expected);
    }
    hud->StoreState(false);
    EXPECT_EQ(store->currentAvatarPage, 0) << "closing goes back to the first page";
}

// No gold is given to the player in this test, so a price of 100 cannot be met. The failed
// purchase has to switch the visible section as well as the index.
TEST_F(StoreMenusTest, APurchaseThatCannotBePaidShowsTheCurrencySection) {
    openStore();
    store->skinCost = {StoreItem_Skin{}};
    store->skinCost[0].name = "Dear";
    store->skinCost[0].cost.goldCoins = 100;
    store->BuyingSkin();
    store->currentSkinIndex = 0;
    store->TryToBuyWithGold();
    EXPECT_EQ(store->currentSection, StoreManager::kCurrencySection);
    EXPECT_TRUE(element("storeSection4")->activeSelf());
    EXPECT_FALSE(element("storeSection0")->activeSelf());
}

TEST_F(StoreMenusTest, TheUnlockPanelMakesItsBodiesUnderThePivotsOnce) {
    // The run's hero and friend templates, as the game scene hands them over.
    GameManager* gm = GameObject::create("Game")->addComponent<GameManager>();
    engine->frame();  // started before it is the instance: no scene start
    GameManager::instance = gm;
    // Makes the smallest template that can be told apart later: a name and an empty component
    // list. The caller owns the result.
    auto body = [](const char* name) {
        auto t = std::make_unique<TemplateAsset>();
        t->data = nlohmann::json{{"name", name}, {"components", nlohmann::json::array()}};
        return t;
    };
    auto hero = body("Hero Body");
    auto friendBody = body("Friend Body");
    // The manager gets plain pointers, so hero and friendBody must stay alive until it is
    // destroyed at the end of the test.
    gm->tobrinSkins = hero.get();
    gm->friendHudPrefab = friendBody.get();

    hud->CreateMenu("Unlock Panel", "scene");
    GameObject* panel = hud->Menu("Unlock Panel");
    ASSERT_TRUE(panel);
    // Opening three times is what tests the "once": bodies made anew at each opening would leave
    // three children under a pivot instead of one.
    for (int i = 0; i < 3; ++i) {
        hud->UnlockPanelState(true);
        engine->run(20);
        hud->UnlockPanelState(false);
        engine->run(20);
    }
    for (const char* pivot : {"unlockPanelSkinPivot", "unlockPanelFriendPivot"}) {
        GameObject* p = Ui::findObject(panel, pivot);
        ASSERT_TRUE(p) << pivot;
        ASSERT_EQ(p->childCount(), 1u) << pivot;
        const Vec3 scale = p->child(0)->transform().localScale();
        // Both pivots are held against the same scale and position fields, so the friend's body is
        // placed like the hero's.
        EXPECT_EQ(scale.x, store->tobrinScaleUnlock.x) << pivot;
        EXPECT_EQ(p->child(0)->transform().localPosition().y, store->tobrinPositionUnlock.y);
    }
    HUDButtons* buttons = HUDButtons::unlockPanelInstance.get();
    ASSERT_TRUE(buttons);
    EXPECT_EQ(buttons->tobrinUnlockSkinBody->name(), "Hero Body");
    EXPECT_EQ(buttons->friendUnlockBody->name(), "Friend Body");
    EXPECT_EQ(Ui::findObject(panel, "unlockPanelHatPivot")->childCount(), 0u);
    // The static instance is cleared before its object goes, and the last frame lets the
    // destruction finish while both templates still exist.
    GameManager::instance = nullptr;
    GameObject::destroy(gm->gameObject());
    engine->frame();
}

TEST_F(StoreMenusTest, TheUnlockPanelShowsTheLineItOpensFor) {
    hud->CreateMenu("Unlock Panel", "scene");
    GameObject* panel = hud->Menu("Unlock Panel");
    ASSERT_TRUE(panel);
    // The routine stops at each reward until the exit button is clicked, so two rewards need two
    // clicks.
    store->startRoutine(
        store->PlayRewardIE({StoreReward{"Dear", StoreReward::StoreRewardType::Skin, 0},
                             StoreReward{"oro_1", StoreReward::StoreRewardType::Gold, 300}}));
    engine->run(3);
    EXPECT_TRUE(hud->IsOpen("Unlock Panel"));
    EXPECT_TRUE(Ui::findObject(panel, "unlockPanelSkin")->activeSelf());
    EXPECT_FALSE(Ui::findObject(panel, "unlockPanelAvatar")->activeSelf());
    // As translate returns its key, the text shows how it was put together: a prefix and the
    // reward's name here, the amount and a key for the gold below.
    EXPECT_EQ(Ui::find<UiText>(panel, "unlockText")->text, "skin_name_Dear");
    hud->Element("Unlock Panel", "unlockExitButton")->getComponent<UiButton>()->click();
    engine->run(30);
    EXPECT_FALSE(Ui::findObject(panel, "unlockPanelSkin")->activeSelf());
    // A gold reward is shown through the avatar element, so the two elements swap although no
    // avatar was won.
    EXPECT_TRUE(Ui::findObject(panel, "unlockPanelAvatar")->activeSelf());
    EXPECT_EQ(Ui::find<UiText>(panel, "unlockText")->text, "300 general_coins");
    hud->Element("Unlock Panel", "unlockExitButton")->getComponent<UiButton>()->click();
    EXPECT_FALSE(hud->IsOpen("Unlock Panel")) << "the last line closes it";
}

// Pictures of these menus for a look by eye: set TOBRIN_STORE_SHOTS to a folder and run under
// an X server (xvfb-run).
TEST(StoreMenusPictures, WritesTheMenusAtBothAspects) {
    const char* folder = std::getenv("TOBRIN_STORE_SHOTS");
    if (!folder)
        GTEST_SKIP() << "set TOBRIN_STORE_SHOTS to write the pictures";
    // With a height of 720, a width of 1280 is 16:9 and 960 is 4:3. The second pass adds a suffix
    // so that it does not overwrite the first one's files.
    for (int width : {1280, 960}) {
        test_support::PictureStage stage("Tobrin store", width, 720);
        if (!stage.ok())
            GTEST_SKIP() << "no window";
        ASSERT_TRUE(stage.open({"menu", "scene"}));
        BundleStore& bundles = *stage.bundles;
        StoreManager* store = GameObject::create("Store")->addComponent<StoreManager>();
        store->goldPacks = {{10, 1000},   {45, 5000},   {80, 10000},
                            {150, 20000}, {350, 50000}, {650, 100000}};
        store->avatarPages.resize(3);
        HUD_Manager* hud = GameObject::create("HUD & Menu Manager")->addComponent<HUD_Manager>();
        StoreManager::translate = [](const std::string& key) { return key; };
        StoreManager::bundles = &bundles;
        for (const char* m : {"Main Menu - Panel", "Main Menu - Fade", "Store Menu",
                              "Achievements Menu", "Daily Reward Menu"})
            hud->CreateMenu(m, "menu");
        hud->MainMenuFadeState(true);  // the top bar over the full screens
        hud->CreateMenu("Unlock Panel", "scene");
        const std::string suffix = width == 1280 ? "" : "-4x3";
        // Section 0 at width 960, for example, becomes store-section0-4x3.png. EXPECT is used so
        // that one failed picture does not stop the rest.
        auto shoot = [&](const std::string& name) {
            EXPECT_TRUE(stage.shoot(std::string(folder) + "/" + name + suffix + ".png", 40))
                << name;
        };
        hud->StoreState(true);
        for (int section = 0; section < StoreManager::kSections; ++section) {
            store->SetSection(section);
            shoot("store-section" + std::to_string(section));
        }
        store->startRoutine(
            store->PlayRewardIE({StoreReward{"oro_1", StoreReward::StoreRewardType::Gold, 300}}));
        shoot("unlock-panel");
        store->Next();
        hud->StoreState(false);
        hud->AchievementsState(true);
        shoot("achievements");
        hud->AchievementsState(false);
        hud->DailyRewardState(true);
        shoot("daily-reward");
        // The bundles belong to the stage, which is destroyed at the end of each pass, so the
        // static pointer is cleared first.
        StoreManager::bundles = nullptr;
    }
}

}  // namespace
