/*
 * Drives the store through purchases, rewards and record repair, and compares the saved record,
 * the displayed totals that animate towards it, and the panels that open. The StoreTest fixture
 * gives its tests a small catalogue and a known record; a typical test selects an item, calls a
 * purchase method and steps frames until the currency animations stop. The record changes at the
 * moment of payment while the display lags behind, so the record can be checked at once but the
 * display needs frames. Two plain tests at the end work without the fixture: one checks the
 * authored catalogue files, the other writes pictures on request.
 */
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "../core/RunFixture.h"
#include "economy/StoreManager.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "platform/window/SdlWindow.h"
#include "services/DataManager.h"
#include "tests/support/PictureRun.h"
#include "ui/HUDButtons.h"
#include "ui/HUD_Manager.h"

using namespace tobrin;
using nlohmann::json;
using platform::GameObject;

namespace {

// A small catalogue that shows each rule with one item.
const char* const kCatalogue = R"({
  "currentFestival": "Christmas",
  "goldPacks": [{"gems": 160, "gold": 10000}, {"gems": 500, "gold": 22000},
                {"gems": 1200, "gold": 50000}],
  "skinCost": [
    {"name": "Tobrin", "cost": {"goldCoins": 0, "gems": 0}},
    {"name": "Gold Skin", "cost": {"goldCoins": 250, "gems": 0}},
    {"name": "Gem Skin", "cost": {"goldCoins": 0, "gems": 50}},
    {"name": "Unsold", "cost": {"goldCoins": -1, "gems": 0}},
    {"name": "Pumpkin", "festival": "Halloween", "cost": {"goldCoins": 100, "gems": 0}},
    {"name": "Snowman", "festival": 2, "cost": {"goldCoins": 100, "gems": 0}}
  ],
  "hatCost": [
    {"name": "Cap", "level": 1, "cost": {"goldCoins": 1000}},
    {"name": "Beanie", "level": 1, "cost": {"goldCoins": 1000}},
    {"name": "Top Hat", "level": 2, "cost": {"goldCoins": 2000}},
    {"name": "Crown", "level": 3, "cost": {"goldCoins": 3000}}
  ],
  "friendCost": [{"name": "Bones", "cost": {"goldCoins": 500}}],
  "avatarPages": [{"pageName": "One", "iconCostList": [{"name": "avatar_a"}, {"name": "avatar_b"}]}]
})";

// The store and the record come from the running game scene, not from mocks, so tests act on the
// live singletons. SetUp brings both to the same start: the small catalogue, no money, and Tobrin
// as the one owned skin.
class StoreTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        // The store may take some frames to appear after the scene starts. Sixty is the limit,
        // after which the assertion below ends the set-up instead of waiting for ever.
        for (int i = 0; i < 60 && !StoreManager::instance; ++i)
            engine->frame();
        ASSERT_TRUE(StoreManager::instance) << "the game scene has a store";
        // The indexes, prices and levels in the tests belong to this catalogue: skinCost[4] is
        // Pumpkin and hatCost[3] is Crown, for example. Reordering it breaks the tests that index
        // it directly.
        store()->ReadCatalogue(json::parse(kCatalogue));
        UserData& r = rec();
        r.totalCoins = 0;
        r.totalGems = 0;
        r.skinList = {"Tobrin"};
        r.hatList.clear();
        r.friendList.clear();
        // Writing the totals straight into the record does not move the displayed numbers. This
        // call brings the display in line with the record, so a later countdown starts from the
        // right figure.
        store()->SetFadeScores();
        engine->frame();
    }
    // Gives a borrowed pointer; the singleton keeps the store. It is usable once SetUp has passed
    // its assertion.
    StoreManager* store() const { return StoreManager::instance.get(); }
    // Returns a reference to the live record, so a write through it is what the store sees on its
    // next check.
    UserData& rec() const { return DataManager::instance->firebaseGameData; }
    // A purchase acts on the chosen kind together with that kind's index, so both are set here.
    // Setting the index alone would leave the store on whichever kind was selected before.
    void selectSkin(const std::string& name) {
        store()->BuyingSkin();
        store()->currentSkinIndex = store()->GetSkinIndex(name);
    }
    void selectHat(const std::string& name) {
        store()->BuyingHat();
        store()->currentHatIndex = store()->GetHatIndex(name);
    }
    // Frames until every currency animation is over.
    void settle(int limit = 600) {
        // A payment counts down under `adding` and a gain counts up under `gainAdding`; both have
        // to be over. The limit keeps an animation that never ends from hanging the test, and the
        // checks after it then fail.
        for (int i = 0; i < limit && (store()->adding || store()->gainAdding); ++i)
            engine->frame();
        // This frame runs even when no animation started, so a refused purchase also gets a frame
        // in which a late change would show.
        engine->frame();
    }
};

// Tries prices at and just below the amount held, in both currencies, and checks the record, the
// display and the unlock panel after each attempt.
TEST_F(StoreTest, BuyingPaysThePriceOnceAndGrantsTheItem) {
    // `gold` picks the currency used to pay. The amounts before and after are absolute totals, so
    // a refused case repeats its starting values.
    struct Case {
        const char* skin;
        bool gold;
        int32_t coins, gems;
        bool bought;
        int32_t coinsAfter, gemsAfter;
    };
    const Case cases[] = {
        {"Gold Skin", true, 250, 7, true, 0, 7},         // exactly the price: left with 0
        {"Gold Skin", true, 249, 900, false, 249, 900},  // one short: nothing changes
        {"Gem Skin", false, 3, 50, true, 3, 0},         {"Gem Skin", false, 3, 49, false, 3, 49},
        {"Gem Skin", true, 5000, 0, false, 5000, 0},  // not sold for gold
        {"Unsold", true, 5000, 0, false, 5000, 0},    // -1 gold, 0 gems: not free, not sold
    };
    for (const Case& c : cases) {
        // An earlier case may have granted the same skin, and an owned item is not sold again, so
        // each case starts with the base skin alone.
        rec().skinList = {"Tobrin"};
        rec().totalCoins = c.coins;
        rec().totalGems = c.gems;
        store()->SetFadeScores();  // as every direct change of the totals does
        DataManager::instance->saveGame = false;
        selectSkin(c.skin);
        // The conditional is used as a statement here: it picks which of the two purchase methods
        // runs, and no value is kept.
        c.gold ? store()->TryToBuyWithGold() : store()->TryToBuyWithGems();
        settle();
        EXPECT_EQ(store()->SkinUnlocked(c.skin), c.bought) << c.skin << " " << c.coins;
        EXPECT_EQ(rec().totalCoins, c.coinsAfter) << c.skin << " " << c.coins;
        EXPECT_EQ(rec().totalGems, c.gemsAfter) << c.skin << " " << c.gems;
        EXPECT_EQ(store()->DisplayedCoins(), c.coinsAfter) << "the display settles on the record";
        EXPECT_EQ(store()->DisplayedGems(), c.gemsAfter);
        // The panel is checked for granted items alone. For Gold Skin the text is the key
        // "skin_name_Gold Skin", built from a fixed prefix and the catalogue name.
        if (c.bought) {
            EXPECT_EQ(store()->UnlockPivot(), "skin");
            EXPECT_EQ(store()->UnlockText(), std::string("skin_name_") + c.skin);
        }
    }
}

// Follows a purchase the player cannot afford, from the message in the confirmation panel to the
// switch of section.
TEST_F(StoreTest, AShortPurchaseOpensTheCurrencySectionAndSavesNothing) {
    rec().totalCoins = 10;
    selectSkin("Gold Skin");
    store()->OpenBuyWithGoldPanel();
    // The bubble names the missing amount, 250 - 10 = 240. With 249 coins one is missing, and both
    // words change to their singular keys.
    EXPECT_EQ(store()->BuyingBubbleText(), "you_need 240 general_coins.");
    rec().totalCoins = 249;
    store()->OpenBuyWithGoldPanel();
    EXPECT_EQ(store()->BuyingBubbleText(), "you_need_sing 1 general_coins_sing.");
    // Cleared first, so that a true flag after the attempt could come from nothing but the refused
    // purchase.
    DataManager::instance->saveGame = false;
    store()->TryToBuyWithGold();
    EXPECT_FALSE(store()->ConfirmationOpen());
    EXPECT_EQ(store()->currentSection, StoreManager::kCurrencySection);
    EXPECT_FALSE(DataManager::instance->saveGame);
    EXPECT_EQ(rec().skinList, std::vector<std::string>{"Tobrin"});
}

// An item is free when both of its prices are exactly 0. Free items skip the confirmation, so each
// way of taking one has to check the prices itself.
TEST_F(StoreTest, FreeItemsAreTakenWithoutPaymentAndOnlyWhenFree) {
    // Tobrin is normally owned from the start. Emptying the list makes it an item that can still
    // be taken.
    rec().skinList.clear();
    selectSkin("Tobrin");
    store()->BuySelected();  // both prices 0: taken at once
    EXPECT_TRUE(store()->SkinUnlocked("Tobrin"));
    // Unsold costs -1 gold and 0 gems. A rule such as "no price above 0" would give it away, so
    // both entry points are tried.
    selectSkin("Unsold");
    store()->BuyFree();
    store()->BuySelected();
    EXPECT_FALSE(store()->SkinUnlocked("Unsold")) << "-1 and 0 is not free";
    selectSkin("Gold Skin");
    // BuyFree is called directly on an item with a price of 250, which must not become a way round
    // paying.
    store()->BuyFree();
    EXPECT_FALSE(store()->SkinUnlocked("Gold Skin"));
}

TEST_F(StoreTest, FestivalItemsSellOnlyInTheirSeason) {
    rec().totalCoins = 1000;
    selectSkin("Pumpkin");  // Halloween, while Christmas is in season
    // The second argument says whether the item is owned. Pumpkin is out of season for a buyer but
    // not for somebody who already has it.
    EXPECT_TRUE(store()->OutOfSeason(store()->skinCost[4], false));
    EXPECT_FALSE(store()->OutOfSeason(store()->skinCost[4], true)) << "owned stays usable";
    store()->TryToBuyWithGold();
    settle();
    EXPECT_FALSE(store()->SkinUnlocked("Pumpkin"));
    EXPECT_EQ(rec().totalCoins, 1000);
    // Snowman gives its festival as the number 2 where Pumpkin uses a name. It sells while
    // Christmas is on, and its price of 100 leaves 900 of the 1000 coins.
    selectSkin("Snowman");
    store()->TryToBuyWithGold();
    settle();
    EXPECT_TRUE(store()->SkinUnlocked("Snowman"));
    EXPECT_EQ(rec().totalCoins, 900);
    EXPECT_EQ(StoreManager::FestivalBadge(StoreManager::Festival::Halloween), "Festival_Halloween");
    EXPECT_EQ(StoreManager::FestivalBadge(StoreManager::Festival::None), "");
}

// Covers the hat levels in three steps: the climb when a level's hats are all owned, the refusal
// of a hat above the current level, and the climb that a purchase sets off.
TEST_F(StoreTest, HatLevelsGateTheHatsAndClimbAsLevelsComplete) {
    // Starting from 0, the climb passes level 1 because Cap and Beanie are both owned, and stops
    // at 2 because Top Hat is not. Level 0 has no hats and brings no achievement.
    store()->currentHatLv = 0;
    rec().hatList = {"Cap", "Beanie"};
    record.clear();
    store()->CallUpdateHatLevel();
    engine->run(3);
    EXPECT_EQ(store()->currentHatLv, 2) << "level 1 complete; level 2 not";
    EXPECT_EQ(record.achievements(), std::vector<std::string>{"Hat Lv1"});

    rec().totalCoins = 10000;
    // Crown needs level 3 while the store stands at 2. The money would be enough, so the level
    // alone causes the refusal, and the error panel takes the place of the confirmation.
    selectHat("Crown");  // level 3
    store()->BuySelected();
    EXPECT_TRUE(store()->HatErrorOpen());
    EXPECT_FALSE(store()->ConfirmationOpen());
    store()->TryToBuyWithGold();  // even a confirmation reached some other way takes nothing
    EXPECT_FALSE(store()->HatUnlocked("Crown"));
    EXPECT_EQ(rec().totalCoins, 10000);

    // Top Hat is of level 2, equal to the current level, which is enough. It costs 2000 of the
    // 10000 coins, and owning it completes level 2.
    selectHat("Top Hat");
    store()->BuySelected();
    EXPECT_TRUE(store()->ConfirmationOpen());
    store()->TryToBuyWithGold();
    settle();
    // The purchase starts the level climb by itself; these frames give it time to finish before
    // the level and the achievements are read.
    engine->run(3);
    EXPECT_TRUE(store()->HatUnlocked("Top Hat"));
    EXPECT_EQ(rec().totalCoins, 8000);
    EXPECT_EQ(store()->currentHatLv, 3) << "3 is not below the last hat's level: no more";
    EXPECT_EQ(record.achievements(), (std::vector<std::string>{"Hat Lv1", "Hat Lv2"}));
}

TEST_F(StoreTest, ALevelWithoutAvailableHatsCompletesAtOnce) {
    // Cap and Beanie are the two hats of level 1, and neither is owned. Once they are unavailable
    // nothing in that level is left to own, so the climb goes on and stops at Top Hat's level 2.
    store()->hatCost[0].available = false;
    store()->hatCost[1].available = false;
    store()->currentHatLv = 0;
    store()->CallUpdateHatLevel();
    engine->run(3);
    EXPECT_EQ(store()->currentHatLv, 2);
}

TEST_F(StoreTest, ADoubleTapDuringTheAnimationsPaysOnce) {
    // An item: the second confirmation of the same item finds it owned.
    rec().totalCoins = 600;
    // The 600 coins would pay for the skin twice. A second payment would leave 100, so the 350
    // checked below proves that one was taken.
    selectSkin("Gold Skin");
    store()->TryToBuyWithGold();
    // This second call comes before any frame has run, and the third one comes while the total
    // still counts down. Both have to find the skin already in the record.
    store()->TryToBuyWithGold();
    engine->frame();
    ASSERT_TRUE(store()->adding) << "the countdown still runs";
    store()->TryToBuyWithGold();
    settle();
    EXPECT_EQ(rec().totalCoins, 350);
    EXPECT_EQ(std::count(rec().skinList.begin(), rec().skinList.end(), "Gold Skin"), 1);

    // A pack the gems cover once: taps during the gain's count-up pay nothing more.
    rec().totalGems = 200;
    // Holds the 350 coins left from the first part, so the pack's gain can be checked apart from
    // it.
    const int32_t gold = rec().totalCoins;
    // Pack 1 costs 160 of the 200 gems. The 40 left do not cover it again, so the later taps are
    // refused because the record was already charged by the first one.
    store()->BuyGold(1);
    engine->frame();
    ASSERT_TRUE(store()->gainAdding);
    store()->BuyGold(1);
    engine->frame();
    store()->BuyGold(1);
    settle();
    EXPECT_EQ(rec().totalGems, 40);
    EXPECT_EQ(rec().totalCoins, gold + 10000);
    EXPECT_EQ(store()->DisplayedCoins(), gold + 10000);
    EXPECT_EQ(store()->DisplayedGems(), 40);
}

// Fixes the pace of the animations as well as their end: an amount is divided into steps, and the
// last step takes whatever remains.
TEST_F(StoreTest, TheTotalsCountInStepsOfTheAmount) {
    // Paying 250 gold counts down by 3 a frame, 50 gems by 1.
    rec().totalCoins = 1000;
    rec().totalGems = 100;
    store()->SetFadeScores();
    store()->startRoutine(store()->Call_RemoveCurrencyAnim(250, 50));
    // No frame has run yet, so the payment has to happen in the part of the routine before its
    // first wait. The display still has to move from 1000 to 750.
    EXPECT_EQ(rec().totalCoins, 750) << "the record pays at once";
    engine->frame();
    // One step of 3 leads from 1000 to 997. The whole 250 takes 84 steps: 83 steps make 249, and
    // the last one takes 1.
    EXPECT_EQ(store()->DisplayedCoins(), 997);
    EXPECT_EQ(store()->DisplayedGems(), 99);
    settle();
    EXPECT_EQ(store()->DisplayedCoins(), 750);
    EXPECT_EQ(store()->DisplayedGems(), 50);
    // Receiving 10000 gold: steps of 501, so 20 icons fly and each landing writes its total.
    record.clear();
    StoreManager::AddCurrencyAnimated(10000, 0, nullptr, true);
    EXPECT_EQ(rec().totalCoins, 10750);
    EXPECT_TRUE(DataManager::instance->saveGame);
    settle();
    // One sound belongs to each landing. Nineteen steps of 501 make 9519, and the twentieth brings
    // the last 481, hence 20 sounds.
    const std::vector<std::string> sounds = record.sounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "HudCoinWin"), 20);
    EXPECT_EQ(store()->DisplayedCoins(), 10750);
    EXPECT_EQ(store()->currency, 0);
}

// The first half overlaps payments in two currencies, and the second half overlaps two payments in
// gold.
TEST_F(StoreTest, TwoPurchasesInARowTakeBothAmounts) {
    rec().totalCoins = 1000;
    rec().totalGems = 100;
    selectSkin("Gold Skin");
    store()->TryToBuyWithGold();
    engine->frame();
    // The gem payment starts one frame into the gold countdown. It must neither stop that
    // countdown nor lose its own amount: 1000 - 250 = 750 coins and 100 - 50 = 50 gems.
    selectSkin("Gem Skin");
    store()->TryToBuyWithGems();
    settle();
    EXPECT_EQ(rec().totalCoins, 750);
    EXPECT_EQ(rec().totalGems, 50);
    EXPECT_EQ(store()->DisplayedCoins(), 750);
    EXPECT_EQ(store()->DisplayedGems(), 50);

    // While a payment still counts down, the next purchase sees what is left after it.
    rec().totalCoins = 600;
    // Takes back the Gold Skin bought above so that it can be bought again.
    rec().skinList = {"Tobrin"};
    store()->SetFadeScores();
    selectSkin("Gold Skin");
    store()->TryToBuyWithGold();
    engine->frame();
    ASSERT_TRUE(store()->adding);
    // The record already stands at 350 while the display is still near 600. Bones costs 500, so a
    // check against the displayed number would let the purchase through; the record refuses it.
    store()->BuyingFriend();
    store()->currentFriendIndex = 0;  // Bones, 500 gold
    store()->TryToBuyWithGold();
    settle();
    EXPECT_FALSE(store()->FriendUnlocked("Bones"));
    EXPECT_EQ(rec().totalCoins, 350);
    EXPECT_EQ(store()->currentSection, StoreManager::kCurrencySection);
}

TEST_F(StoreTest, AGoldPackTradesItsGemsForItsGold) {
    struct Case {
        int32_t gems;
        bool bought;
    };
    // The refused case comes first, with one gem less than the price of 1200. The second has
    // exactly the price, which leaves 0 gems and 5 + 50000 coins.
    for (const Case& c : {Case{1199, false}, Case{1200, true}}) {
        rec().totalGems = c.gems;
        rec().totalCoins = 5;
        store()->SetFadeScores();
        record.clear();
        // Packs are numbered from 1, so 3 is the third catalogue entry. The same number appears in
        // the analytics code "oro_3".
        store()->BuyGold(3);
        settle();
        EXPECT_EQ(rec().totalGems, c.bought ? 0 : c.gems);
        EXPECT_EQ(rec().totalCoins, c.bought ? 50005 : 5);
        EXPECT_EQ(record.details("StoreManager.analytics"),
                  c.bought ? std::vector<std::string>{"oro_3"} : std::vector<std::string>{});
        if (c.bought) {
            // Asserted, not just expected, because the next line indexes the first reward.
            ASSERT_EQ(store()->unlockingRewardIndex.size(), 1u);
            const StoreReward& line = store()->unlockingRewardIndex[0];
            EXPECT_EQ(line.code, "oro_3");
            EXPECT_EQ(line.rewardType, StoreReward::StoreRewardType::Gold);
            EXPECT_EQ(line.moneyValue, 50000);
            EXPECT_EQ(store()->UnlockText(), "50000 general_coins");
        }
    }
    // With three packs the valid numbers are 1 to 3, so these two lie just below and well above
    // the range. The coins stay as the last case left them.
    store()->BuyGold(0);
    store()->BuyGold(7);  // no such packs: logged, nothing happens
    EXPECT_EQ(rec().totalCoins, 50005);
}

// Follows a bundle through its three stages: UnlockProduct grants it and returns what was new,
// BuildUnlockReward turns that into panel lines, and PlayRewardIE shows one line until Next is
// pressed.
TEST_F(StoreTest, TheUnlockPanelShowsEachLineInTurn) {
    CustomProduct p;
    p.skinReward = {"Gold Skin", "Tobrin"};  // Tobrin is owned: no line for it
    p.hatReward = {"Cap"};
    p.avatarReward = {"avatar_b"};
    // The result is a separate bundle without the items that were already owned. Showing `p`
    // itself would announce Tobrin as a new skin.
    const CustomProduct got = store()->UnlockProduct(p);
    EXPECT_EQ(got.skinReward, std::vector<std::string>{"Gold Skin"});
    EXPECT_EQ(p.skinReward.size(), 2u) << "the authored bundle is not changed";
    store()->startRoutine(store()->PlayRewardIE(store()->BuildUnlockReward(got)));
    // The routine gets a frame to put the first line up. The lines come in the order skin, hat,
    // avatar.
    engine->frame();
    EXPECT_TRUE(store()->UnlockPanelOpen());
    EXPECT_EQ(store()->UnlockPivot(), "skin");
    store()->Next();
    engine->frame();
    EXPECT_EQ(store()->UnlockPivot(), "hat");
    EXPECT_EQ(store()->UnlockText(), "hat_Cap");
    store()->Next();
    engine->run(3);
    EXPECT_EQ(store()->UnlockPivot(), "avatar");
    EXPECT_TRUE(store()->UnlockPanelOpen());
    // There is no frame between this press and the check, so the last press has to close the panel
    // within Next itself.
    store()->Next();
    EXPECT_FALSE(store()->UnlockPanelOpen()) << "the third press closes the panel";
}

// Sends the messages of the shop's buttons instead of calling the store, so the handlers between
// screen and store are covered too.
TEST_F(StoreTest, TheStoreButtonsReachThePurchase) {
    ASSERT_GT(runUntilInGame(), 0);
    GameObject* shop = StoreManager::simpleShopScreen.get();
    ASSERT_TRUE(shop);
    rec().totalCoins = 300;
    store()->SetFadeScores();
    // Only the index is set here. Choosing the skin section is left to the button message, which
    // the check of buyingSkin confirms.
    store()->currentSkinIndex = store()->GetSkinIndex("Gold Skin");
    record.clear();
    EXPECT_TRUE(shop->sendMessage("StoreMenu_SkinSection_BuyGold"));
    EXPECT_TRUE(store()->buyingSkin);
    EXPECT_TRUE(store()->ConfirmationOpen());
    EXPECT_TRUE(shop->sendMessage("MiniPanel_Buy_Gold"));
    // Owned and paid for before any frame runs: 300 - 250 = 50. The unlock panel, in contrast, is
    // checked after a frame.
    EXPECT_TRUE(store()->SkinUnlocked("Gold Skin"));
    EXPECT_EQ(rec().totalCoins, 50);
    EXPECT_EQ(record.details("StoreManager.analytics"), std::vector<std::string>{"skin_Gold Skin"});
    EXPECT_EQ(record.voices(), std::vector<std::string>{"Tobrin:Comprar Item"});
    engine->frame();
    EXPECT_TRUE(store()->UnlockPanelOpen());
    EXPECT_TRUE(shop->sendMessage("UnlockPanel_ExitButton"));
    EXPECT_FALSE(store()->UnlockPanelOpen());
    store()->currentHatIndex = store()->GetHatIndex("Crown");
    EXPECT_TRUE(shop->sendMessage("StoreMenu_HatSection_BuyGold"));
    EXPECT_TRUE(shop->sendMessage("MiniPanel_Buy_Close"));
    EXPECT_FALSE(store()->ConfirmationOpen());
}

TEST_F(StoreTest, ABadRecordIsReadSafely) {
    // The first fields are the record as read and the ones ending in After are the repaired
    // record. `changed` is what RepairRecord returns, and the last case shows that a sound record
    // gives false.
    struct Case {
        std::vector<std::string> skins;
        std::string skin, hat, friendName;
        int32_t coins, gems;
        std::vector<std::string> skinsAfter;
        std::string skinAfter, hatAfter, friendAfter;
        int32_t coinsAfter, gemsAfter;
        bool changed;
    };
    const Case cases[] = {
        // Short list: the base skin is owned again.
        {{}, "Tobrin", "", "", 1, 2, {"Tobrin"}, "Tobrin", "", "", 1, 2, true},
        // Unknown or not owned equipped items fall back to the defaults.
        {{"Tobrin"},
         "Nobody",
         "Ghost Hat",
         "Stranger",
         0,
         0,
         {"Tobrin"},
         "Tobrin",
         "",
         "",
         0,
         0,
         true},
        {{"Tobrin"}, "Gold Skin", "Cap", "Bones", 0, 0, {"Tobrin"}, "Tobrin", "", "", 0, 0, true},
        // Negative totals are clamped; a list longer than the catalogue is kept as it is.
        {{"Tobrin", "Gold Skin", "Old 1", "Old 2", "Old 3", "Old 4", "Old 5", "Old 6", "Old 7"},
         "Gold Skin",
         "",
         "",
         -5,
         INT_MIN,
         {"Tobrin", "Gold Skin", "Old 1", "Old 2", "Old 3", "Old 4", "Old 5", "Old 6", "Old 7"},
         "Gold Skin",
         "",
         "",
         0,
         0,
         true},
        {{"Tobrin"}, "Tobrin", "", "", 3, 4, {"Tobrin"}, "Tobrin", "", "", 3, 4, false},
    };
    for (const Case& c : cases) {
        // A record of its own keeps the broken values out of the live one; RepairRecord works on
        // the record it is given.
        UserData r;
        r.skinList = c.skins;
        r.activeSkin = c.skin;
        r.activeHat = c.hat;
        r.activeFriend = c.friendName;
        r.totalCoins = c.coins;
        r.totalGems = c.gems;
        EXPECT_EQ(store()->RepairRecord(r), c.changed) << c.skin;
        EXPECT_EQ(r.skinList, c.skinsAfter) << c.skin;
        EXPECT_EQ(r.activeSkin, c.skinAfter) << c.skin;
        EXPECT_EQ(r.activeHat, c.hatAfter) << c.hat;
        EXPECT_EQ(r.activeFriend, c.friendAfter) << c.friendName;
        EXPECT_EQ(r.totalCoins, c.coinsAfter);
        EXPECT_EQ(r.totalGems, c.gemsAfter);
    }
    // Counters read plain list sizes, so names the catalogue lacks count and nothing indexes.
    rec().skinList = cases[3].skins;
    EXPECT_EQ(store()->UpdateUnlockedSkins(), "9 / 6");
    // Index 99 is far outside the six skins. The lookup must answer with null, and the price then
    // falls back to 0 without reading past the list.
    store()->currentSkinIndex = 99;
    store()->BuyingSkin();
    EXPECT_EQ(store()->SelectedItem(), nullptr);
    EXPECT_EQ(store()->GetCost(true), 0);
}

TEST_F(StoreTest, TotalsStopAtTheLimitsInsteadOfWrapping) {
    // The exact sum would be 5 above the largest 32-bit value, and signed overflow is undefined in
    // C++, so the sum has to be limited before it is formed in 32 bits. On the low side 5 - 10
    // stops at 0.
    EXPECT_EQ(StoreManager::ClampedAdd(INT_MAX - 5, 10), INT_MAX);
    EXPECT_EQ(StoreManager::ClampedAdd(5, -10), 0);
    EXPECT_EQ(StoreManager::ClampedAdd(INT_MAX, INT_MAX), INT_MAX);
    rec().totalCoins = INT_MAX - 1;
    rec().totalGems = 7;
    CustomProduct p;
    // Both rewards go past the limit: the coins have room for 1 more, and the gems start at 7 with
    // the largest possible amount added. The number in the log text is INT_MAX.
    p.goldReward = 600000;
    p.gemsReward = INT_MAX;
    store()->UnlockProduct(p);
    EXPECT_EQ(rec().totalCoins, INT_MAX);
    EXPECT_EQ(rec().totalGems, INT_MAX);
    EXPECT_TRUE(logged("stops at 2147483647"));
    // Of the 100 coins only 3 fit. The display has to end on the limited record, not on the amount
    // that was asked for.
    rec().totalCoins = INT_MAX - 3;
    StoreManager::AddCurrencyAnimated(100, 0, nullptr, true);
    EXPECT_EQ(rec().totalCoins, INT_MAX) << "the record changes at once";
    settle();
    EXPECT_EQ(store()->DisplayedCoins(), INT_MAX);
}

TEST_F(StoreTest, CountsAndLookups) {
    // The small catalogue gives no published count, so the length of the skin list, 6, is used. A
    // count that is set, such as 12, takes its place, also in the "1 / 12" text.
    EXPECT_EQ(store()->GetPublishedSkins(), 6);
    store()->publishedSkins = 12;
    EXPECT_EQ(store()->GetPublishedSkins(), 12);
    EXPECT_EQ(store()->UpdateUnlockedSkins(), "1 / 12");
    EXPECT_EQ(store()->GetSkinIndex("Gem Skin"), 2);
    EXPECT_EQ(store()->GetHatIndex(""), 0);
    EXPECT_EQ(store()->GetAvatarIndex("avatar_b"), 1);
    // Duplicates and names outside the avatar pages do not count: of these three entries avatar_b
    // counts once.
    rec().iconList = {"avatar_b", "avatar_b", "Coffin Joe"};  // a badge is not a store avatar
    EXPECT_EQ(store()->GetStoreUnlockedAvatars(), 1);
    store()->Fix();
    EXPECT_EQ(store()->hatCost[3].cost.goldCoins, 3000);
}

TEST_F(StoreTest, AvatarPicturesAndHatPlacements) {
    EXPECT_EQ(store()->AvatarBundle(""), "avatar");
    EXPECT_EQ(store()->AvatarBundle("avatar_b"), "avatar");
    // A name that is not on any avatar page gets its picture from the achievements bundle.
    EXPECT_EQ(store()->AvatarBundle("Coffin Joe"), "achievements");

    // The authored placements: a skin's own variation first, else the hat's general one.
    const HatCoordinates* top = store()->hatInfo.Find("Top Hat");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->GetCoordinates("Mechanic").blendShape, 0);
    EXPECT_FLOAT_EQ(top->GetCoordinates("Mechanic").localRotation.z, -8);
    // Tobrin has no variation of his own for this hat, so the general placement with blend shape
    // 100 applies, where Mechanic's own one has 0.
    const SpecificSkinVariation general = top->GetCoordinates("Tobrin");
    EXPECT_EQ(general.blendShape, 100);
    EXPECT_FLOAT_EQ(general.localScale.x, 100);
    EXPECT_TRUE(store()->hatInfo.SkinHasHatsBlocked("Pumpkin King"));
    EXPECT_FALSE(store()->hatInfo.SkinHasHatsBlocked("Tobrin"));
    EXPECT_EQ(store()->hatInfo.Find("No Such Hat"), nullptr);
}

TEST_F(StoreTest, TheReviveCostsTheStoresPriceAndTooFewGemsOpenTheShop) {
    ASSERT_GT(runUntilInGame(), 0);
    // Set before the player dies, because the menu's price text is read as soon as the menu is
    // open.
    store()->resurrectionGemCost = 7;
    // The device is a static setting that outlives this test, so the old value is kept here and
    // put back at the end.
    const DataManager::Device before = DataManager::GetDevice();
    DataManager::SetDevice(DataManager::Device::Android);
    gm()->KillPlayer();
    engine->run(3);
    ASSERT_TRUE(HUD_Manager::instance->IsOpen("Revive Menu"));
    EXPECT_EQ(platform::Ui::find<platform::UiText>(StoreManager::reviveScreen.get(),
                                                   "reviveGemsPriceText")
                  ->text,
              "7");
    // One gem short of the price of 7: nothing is taken, and the shop opens in place of the
    // revival.
    rec().totalGems = 6;
    HUDButtons::reviveMenuInstance->ReviveMenu_GemsRevive();
    engine->run(2);
    EXPECT_EQ(rec().totalGems, 6);
    ASSERT_TRUE(HUD_Manager::instance->IsOpen("Simple Shop Menu"));
    GameObject* shop = StoreManager::simpleShopScreen.get();
    ASSERT_TRUE(shop && shop->activeInHierarchy());
    // Buttons are looked up by name with numbers from 1, in line with the pack numbers of BuyGold.
    auto button = [&](int i) {
        return platform::Ui::find<platform::UiButton>(shop, "storeGold" + std::to_string(i));
    };
    EXPECT_FALSE(button(1)->interactable) << "6 gems buy no pack";
    // 170 gems cover the first pack at 160 but not the second at 500. The record was changed
    // directly, so the buttons are refreshed by hand.
    rec().totalGems = 170;
    store()->UpdateBuyGoldButtons(shop);
    EXPECT_TRUE(button(1)->interactable);
    EXPECT_FALSE(button(2)->interactable);
    button(1)->click();
    EXPECT_EQ(rec().totalGems, 10) << "paid at once";
    // The game stands still behind the shop: the icons fly on the fixed step all the same.
    for (int i = 0; i < 400 && (store()->adding || store()->gainAdding); ++i)
        engine->frame();
    EXPECT_FALSE(store()->adding || store()->gainAdding);
    // The shop shows totals with at least four digits, so 10 gems read "0010".
    EXPECT_EQ(platform::Ui::find<platform::UiText>(shop, "totalGemsText")->text, "0010");
    HUDButtons::simpleShopMenuInstance->StoreMenu_ExitButton();
    EXPECT_FALSE(HUD_Manager::instance->IsOpen("Simple Shop Menu"));
    // The second attempt has 10 gems against the price of 7. It pays, leaves 3 and ends the
    // reviving state.
    HUDButtons::reviveMenuInstance->ReviveMenu_GemsRevive();
    EXPECT_EQ(rec().totalGems, 3);
    EXPECT_FALSE(gm()->inRevivingMenu);
    DataManager::SetDevice(before);
}

// The authored catalogue: every kind, level and festival is there, and every item has a look.
TEST(StoreCatalogue, TheAuthoredCatalogueCoversEveryRule) {
    const std::filesystem::path texts =
        std::filesystem::path(TOBRIN_SOURCE_DIR) / "content/scene/texts";
    // A missing or malformed file makes the parser throw, which fails the test here, before any of
    // the checks.
    const json c = json::parse(std::ifstream(texts / "StoreCatalogue.json"));
    const json hats = json::parse(std::ifstream(texts / "Hat Info.json"));
    EXPECT_GE(c["skinCost"].size(), 8u);
    EXPECT_GE(c["hatCost"].size(), 12u);
    EXPECT_GE(c["friendCost"].size(), 4u);
    EXPECT_GE(c["avatarPages"].size(), 3u);
    EXPECT_EQ(c["goldPacks"].size(), 6u);
    for (const char* k :
         {"publishedSkins", "publishedHats", "publishedAvatars", "publishedFriends"})
        EXPECT_TRUE(c.contains(k)) << k;
    std::set<std::string> festivals, names;
    std::set<int> levels;
    bool gold = false, gems = false;
    // Skins, hats, friends and the avatars nested in their pages are copied into one list, so the
    // same checks apply to every kind.
    std::vector<json> items;
    for (const char* list : {"skinCost", "hatCost", "friendCost"})
        for (const json& i : c[list])
            items.push_back(i);
    for (const json& p : c["avatarPages"])
        for (const json& i : p["iconCostList"])
            items.push_back(i);
    for (const json& i : items) {
        // The insertion reports false for a name already seen. All kinds share the one set, so a
        // hat may not have the name of a skin either.
        EXPECT_TRUE(names.insert(i["name"].get<std::string>()).second) << i["name"];
        EXPECT_FALSE(i["colors"].empty()) << i["name"];
        // An item without a festival counts as "None". The sets are compared for equality further
        // down, so a misspelt festival fails just as a missing one does.
        festivals.insert(i.value("festival", "None"));
        // Gathers over all items whether at least one costs gold and at least one costs gems; 0
        // and negative prices do not count.
        gold |= i["cost"]["goldCoins"].get<int>() > 0;
        gems |= i["cost"]["gems"].get<int>() > 0;
    }
    EXPECT_TRUE(gold && gems);
    EXPECT_EQ(festivals,
              (std::set<std::string>{"None", "Halloween", "Christmas", "Summer", "SaintPatricks"}));
    std::set<std::string> placed;
    for (const json& h : hats["hatCoordinates"])
        placed.insert(h["hatName"].get<std::string>());
    for (const json& h : c["hatCost"]) {
        levels.insert(h["level"].get<int>());
        // Each hat on sale needs an entry in the placement file, matched by its exact name.
        EXPECT_TRUE(placed.count(h["name"].get<std::string>())) << h["name"];
    }
    EXPECT_GE(levels.size(), 3u);
    // The level climb stops at the level of the last hat in the list, so that hat has to carry the
    // maximum. The set is sorted, and its last element is the highest level.
    EXPECT_EQ(c["hatCost"].back()["level"].get<int>(), *levels.rbegin())
        << "the last hat carries the highest level";
}

// A picture of the simple shop over a run, for a look by eye: set TOBRIN_STORE_SHOTS to a folder
// and run under an X server (xvfb-run).
TEST(StorePictures, TheSimpleShopDuringARun) {
    const char* folder = std::getenv("TOBRIN_STORE_SHOTS");
    if (!folder)
        GTEST_SKIP() << "set TOBRIN_STORE_SHOTS to write the pictures";
    using namespace platform;
    auto game = PictureRun::open("Tobrin store", 1280, 720);
    if (!game)
        GTEST_SKIP() << "no window";
    Engine* engine = game->engine.get();
    auto shoot = [&](const std::string& name) {
        EXPECT_TRUE(game->shoot(std::string(folder) + "/" + name + ".png")) << name;
    };
    GameManager* gm = game->startRun();
    ASSERT_TRUE(gm);
    engine->run(200);
    const DataManager::Device before = DataManager::GetDevice();
    DataManager::SetDevice(DataManager::Device::Android);
    UserData& r = DataManager::instance->firebaseGameData;
    r.totalGems = 3;
    r.totalCoins = 1250;
    gm->KillPlayer();
    engine->run(10);
    HUDButtons::reviveMenuInstance->ReviveMenu_GemsRevive();  // too few gems: the shop opens
    engine->run(10);
    // The totals are written directly, so both the display and the pack buttons have to be
    // refreshed before the picture is taken.
    r.totalGems = 1460;  // as if gems had been bought
    StoreManager::instance->SetFadeScores();
    StoreManager::instance->UpdateBuyGoldButtons(StoreManager::simpleShopScreen.get());
    engine->run(5);
    shoot("simple-shop");
    StoreManager::instance->BuyGold(2);
    // Thirty frames after the purchase the second picture is taken, and the third follows 120
    // frames later, to show the shop at two stages.
    engine->run(30);
    shoot("simple-shop-buying");
    engine->run(120);
    shoot("simple-shop-bought");
    DataManager::SetDevice(before);
}

}  // namespace
