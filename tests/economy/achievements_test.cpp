#include <algorithm>
#include <set>

#include "../core/RunFixture.h"
#include "economy/AchievementsManager.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiText.h"
#include "services/DataManager.h"
#include "tests/support/ScopedInstance.h"
#include "tools/TutorialManager.h"
#include "ui/HUDButtons.h"

using namespace tobrin;
using platform::GameObject;

namespace {

// The achievements as the program brings them up: the authored list from the scene bundle,
// the player's record in a fresh data folder.
class AchievementsTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        ASSERT_TRUE(AchievementsManager::instance) << "the manager comes from its template";
        ASSERT_TRUE(DataManager::instance);
    }
    AchievementsManager& am() { return *AchievementsManager::instance; }
    UserData& user() { return DataManager::instance->firebaseGameData; }
    int index(const std::string& name) {
        const int i = am().IndexOf(name);
        EXPECT_GE(i, 0) << name;
        return i;
    }
    int32_t& progress(const std::string& name) { return user().achievements.at(index(name)); }
    int32_t goal(const std::string& name) {
        return am().achievementsList.at(index(name)).completeValue;
    }
    void completeNow(const std::string& name) {
        progress(name) = goal(name) - 1;
        am().IncrementAchievement(name);
    }
};

TEST_F(AchievementsTest, TheAuthoredListHasTheCoffinsAt35To37AndEveryAchievementTheGameFeeds) {
    const auto& list = am().achievementsList;
    ASSERT_GE(list.size(), 38u);
    EXPECT_EQ(list[35].achievementName, "Coffin Surfing");
    EXPECT_EQ(list[36].achievementName, "Disco Coffin");
    EXPECT_EQ(list[37].achievementName, "Coffin Joe");
    for (const char* fed : {"Zombie Killer",
                            "Zombie Slayer",
                            "Zombienator",
                            "Stop The Apocalypse",
                            "Run Like The Devil",
                            "Legs Of Steel",
                            "Marathon Man",
                            "Survivor",
                            "Omega Man",
                            "I'm Legend",
                            "Pocket Money",
                            "Bling Bling",
                            "The Gold Is All Mine",
                            "Treasure Hunter",
                            "Gem Maniac",
                            "See You At Forbes",
                            "Bouncer",
                            "Kangaroo",
                            "Boing",
                            "Laika",
                            "Canine Fury",
                            "Eat This",
                            "Slasher",
                            "Shadow Dancer",
                            "Shogun",
                            "Doctor Hammond",
                            "Extinction",
                            "Jurassic Power",
                            "Here They Are",
                            "One Of Us",
                            "Hat Lv1",
                            "Hat Lv2",
                            "Hat Lv3"})
        EXPECT_GE(am().IndexOf(fed), 0) << fed;
    std::set<std::string> names;
    std::set<int32_t> rows;
    for (const Achievement& a : list) {
        EXPECT_TRUE(names.insert(a.achievementName).second) << "twice: " << a.achievementName;
        EXPECT_TRUE(rows.insert(a.orderInMenu).second) << "menu row taken twice: " << a.orderInMenu;
        EXPECT_GE(a.completeValue, 1) << a.achievementName;
    }
    EXPECT_EQ(*rows.begin(), 0);
    EXPECT_EQ(*rows.rbegin(), static_cast<int32_t>(list.size()) - 1);
    EXPECT_EQ(user().achievements.size(), list.size()) << "a new record counts every achievement";
}

TEST_F(AchievementsTest, AShortOrDamagedProgressListIsPaddedAndClamped) {
    const int32_t goal2 = am().achievementsList[2].completeValue;
    UserData record;
    record.achievements = {3, -5, goal2 + 1000, -1};
    EXPECT_TRUE(am().RepairProgress(record));
    ASSERT_EQ(record.achievements.size(), am().achievementsList.size());
    EXPECT_EQ(record.achievements[0], 3);
    EXPECT_EQ(record.achievements[1], 0) << "below -1 reads as not started";
    EXPECT_EQ(record.achievements[2], goal2) << "past the goal reads as the goal";
    EXPECT_EQ(record.achievements[3], AchievementsManager::kClaimed);
    EXPECT_TRUE(std::all_of(record.achievements.begin() + 4, record.achievements.end(),
                            [](int32_t v) { return v == 0; }));
    EXPECT_FALSE(am().RepairProgress(record)) << "a repaired list needs nothing more";

    // Entries past the list (a newer game's) are kept, not lost.
    record.achievements.push_back(7);
    EXPECT_FALSE(am().RepairProgress(record));
    EXPECT_EQ(record.achievements.back(), 7);
}

TEST_F(AchievementsTest, AnAchievementCompletesAtItsGoalAndThenStopsCounting) {
    const std::string name = "Zombie Killer";
    const int i = index(name);
    ASSERT_GE(goal(name), 2);
    progress(name) = goal(name) - 2;
    DataManager::instance->saveGame = false;
    am().IncrementAchievement(name);
    EXPECT_EQ(progress(name), goal(name) - 1);
    EXPECT_FALSE(am().IsComplete(i));
    EXPECT_TRUE(am().achievementAnimationList.empty());
    EXPECT_TRUE(DataManager::instance->saveGame) << "every counted step is saved";

    am().IncrementAchievement(name);
    EXPECT_EQ(progress(name), goal(name));
    EXPECT_TRUE(am().IsComplete(i));
    EXPECT_TRUE(logged("Achievement *Zombie Killer* has been completed."));
    EXPECT_EQ(am().achievementAnimationList, std::deque<int>{i});

    DataManager::instance->saveGame = false;
    am().IncrementAchievement(name);
    EXPECT_EQ(progress(name), goal(name)) << "a complete achievement stays at its goal";
    EXPECT_EQ(am().achievementAnimationList.size(), 1u) << "announced once";
    EXPECT_FALSE(DataManager::instance->saveGame);

    progress(name) = AchievementsManager::kClaimed;
    am().IncrementAchievement(name);
    EXPECT_EQ(progress(name), AchievementsManager::kClaimed) << "claimed never counts again";
}

TEST_F(AchievementsTest, NothingCountsDuringTheTutorialOrForAnUnknownName) {
    GameObject* go = GameObject::create("Tutorial");
    ScopedInstance<TutorialManager> tutorial(go->addComponent<TutorialManager>());
    TutorialManager::instance->playingTutorial = true;
    am().IncrementAchievement("Boing");
    EXPECT_EQ(progress("Boing"), 0);
    TutorialManager::instance->playingTutorial = false;
    const std::vector<int32_t> before = user().achievements;
    am().IncrementAchievement("No Such Achievement");
    EXPECT_EQ(user().achievements, before);
    am().IncrementAchievement("Boing");
    EXPECT_EQ(progress("Boing"), 1);
}

TEST_F(AchievementsTest, AClaimPaysOnceAndASecondClaimDoesNothing) {
    const std::string name = "Zombie Slayer";
    const Achievement& a = am().achievementsList[index(name)];
    ASSERT_GT(a.reward_Coins, 0);
    ASSERT_GT(a.reward_Gems, 0);
    user().totalCoins = 100;
    user().totalGems = 7;
    progress(name) = a.completeValue - 1;
    EXPECT_FALSE(am().Claim(index(name))) << "not complete: nothing to claim";
    EXPECT_EQ(user().totalCoins, 100);

    progress(name) = a.completeValue;
    DataManager::instance->saveGame = false;
    EXPECT_TRUE(am().Claim(index(name)));
    EXPECT_EQ(progress(name), AchievementsManager::kClaimed);
    EXPECT_EQ(user().totalCoins, 100 + a.reward_Coins);
    EXPECT_EQ(user().totalGems, 7 + a.reward_Gems);
    EXPECT_TRUE(DataManager::instance->saveGame);
    EXPECT_TRUE(am().IsClaimed(index(name)));

    EXPECT_FALSE(am().Claim(index(name)));
    EXPECT_EQ(user().totalCoins, 100 + a.reward_Coins);
    EXPECT_EQ(user().totalGems, 7 + a.reward_Gems);
    EXPECT_FALSE(am().Claim(-1));
    EXPECT_FALSE(am().Claim(static_cast<int>(am().achievementsList.size())));
}

TEST_F(AchievementsTest, ARewardStopsAtTheLargestBalanceInsteadOfWrapping) {
    const std::string name = "Stop The Apocalypse";
    user().totalCoins = std::numeric_limits<int32_t>::max() - 1;
    progress(name) = goal(name);
    EXPECT_TRUE(am().Claim(index(name)));
    EXPECT_EQ(user().totalCoins, std::numeric_limits<int32_t>::max());
}

TEST_F(AchievementsTest, PopUpsShowOneAfterTheOtherInTheOrderTheyCompleted) {
    // Two completions in one frame: two pop-ups of 3.5 s each, the first completed first.
    completeNow("Here They Are");
    completeNow("Boing");
    ASSERT_EQ(am().achievementAnimationList.size(), 2u);
    ASSERT_TRUE(am().text);
    engine->run(30);
    EXPECT_TRUE(am().anim);
    EXPECT_EQ(am().popupIndex, index("Here They Are"));
    EXPECT_EQ(am().text->text, "Here They Are");
    EXPECT_EQ(am().achievementAnimationList.size(), 1u);
    engine->run(3 * 60);
    EXPECT_EQ(am().popupIndex, index("Here They Are")) << "still the first after 3 s";
    engine->run(60);
    EXPECT_EQ(am().popupIndex, index("Boing"));
    EXPECT_EQ(am().text->text, "Boing");
    EXPECT_TRUE(am().achievementAnimationList.empty());
    engine->run(4 * 60);
    EXPECT_FALSE(am().anim);
    const auto voices = record.voices();
    EXPECT_EQ(std::count(voices.begin(), voices.end(), "Tobrin:Logro Desbloqueado"), 2);
}

TEST_F(AchievementsTest, ANumberInTheNameIsLiftedOutOfTheTextKey) {
    auto saved = AchievementsManager::translate;
    AchievementsManager::translate = [](const std::string& key) -> std::string {
        if (key == "Hat Lv#")
            return "Hat level #";
        if (key == "Hat Lv#_Description")
            return "Own every hat of level # (@ time)";
        if (key == "Boing_Description")
            return "@ bounce";
        return "[" + key + "]";
    };
    Achievement hat{"Hat Lv3", 1, 0, 0, 0};
    EXPECT_EQ(AchievementsManager::Title(hat), "Hat level 3");
    EXPECT_EQ(AchievementsManager::Description(hat), "Own every hat of level 3 (1 time)");
    Achievement twelve{"Level 12 Hero", 5, 0, 0, 0};
    EXPECT_EQ(AchievementsManager::Title(twelve), "[Level 12 Hero]") << "one # for the number";
    Achievement boing{"Boing", 3, 0, 0, 0};
    EXPECT_EQ(AchievementsManager::Description(boing), "3 bounce");
    AchievementsManager::translate = saved;
}

TEST_F(AchievementsTest, CoffinKillsOfAnOlderRecordFillTheCoffinAchievements) {
    user().stats.dancingCoffinKills = 12;
    progress("Coffin Joe") = 3;  // already counting: left alone
    am().BackFillCoffinAchievements();
    EXPECT_EQ(progress("Coffin Surfing"), std::min(12, goal("Coffin Surfing")));
    EXPECT_EQ(progress("Disco Coffin"), std::min(12, goal("Disco Coffin")));
    EXPECT_EQ(progress("Coffin Joe"), 3);
    if (goal("Coffin Surfing") <= 12)
        EXPECT_EQ(am().achievementAnimationList, std::deque<int>{35});
}

TEST_F(AchievementsTest, TheMainMenuMarkerShowsWhileAnAchievementWaitsToBeClaimed) {
    engine->frame();  // the game scene is loaded: the menu belongs to it
    GameObject* menu = GameObject::create("Main Menu");
    GameObject* warning = GameObject::create("achievementsWarning");
    warning->setParent(menu);
    HUDButtons* buttons = menu->addComponent<HUDButtons>();
    engine->frame();
    EXPECT_FALSE(warning->activeSelf());
    ASSERT_EQ(HUDButtons::mainMenuInstance.get(), buttons);
    completeNow("Boing");
    EXPECT_TRUE(warning->activeSelf()) << "refreshed when an achievement completes";
    EXPECT_TRUE(am().Claim(index("Boing")));
    buttons->AchievementWarningCheck();
    EXPECT_FALSE(warning->activeSelf());
}

}  // namespace
