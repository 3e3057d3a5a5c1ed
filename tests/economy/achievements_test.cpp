/*
 * Checks the life of an achievement, from counting a step through completion, pop-up and claim to
 * the row that shows it in the menu. Progress is kept in the player's record as a list of numbers
 * in the same order as the authored achievements: 0 is not started, the goal is complete, and -1
 * is claimed. Names are turned into positions in that list, and the manager then changes the
 * number, marks the record for saving and queues the pop-up. The tests write progress directly to
 * reach a state, then go through the manager or the row's button to see what follows.
 */
#include <algorithm>
#include <set>

#include "../core/RunFixture.h"
#include "economy/AchievementsManager.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "services/DataManager.h"
#include "tests/support/ScopedInstance.h"
#include "tools/TutorialManager.h"
#include "ui/AchievementContent.h"
#include "ui/HUDButtons.h"
#include "ui/HUD_Manager.h"

using namespace tobrin;
using platform::GameObject;

namespace {

// The achievements as the program brings them up: the authored list from the scene bundle,
// the player's record in a fresh data folder.
class AchievementsTest : public RunTest {
protected:
    // No run is started here; a test that needs one starts it itself. The two assertions come
    // first because am() and user() dereference these instances without a check.
    void SetUp() override {
        RunTest::SetUp();
        ASSERT_TRUE(AchievementsManager::instance) << "the manager comes from its template";
        ASSERT_TRUE(DataManager::instance);
    }
    AchievementsManager& am() { return *AchievementsManager::instance; }
    UserData& user() { return DataManager::instance->firebaseGameData; }
    // The expectation does not stop the test, so for an unknown name this still returns the
    // negative index, and the at() calls in progress() and goal() then throw instead of reading a
    // wrong entry.
    int index(const std::string& name) {
        const int i = am().IndexOf(name);
        EXPECT_GE(i, 0) << name;
        return i;
    }
    // A reference into the record, so that a test can set the progress as well as read it.
    int32_t& progress(const std::string& name) { return user().achievements.at(index(name)); }
    int32_t goal(const std::string& name) {
        return am().achievementsList.at(index(name)).completeValue;
    }
    // Sets the progress one step short and takes the last step through the manager, so that the
    // completion does all it does in play: the queue, the log line, the marker. With a goal of 1
    // that is 0, then 1.
    void completeNow(const std::string& name) {
        progress(name) = goal(name) - 1;
        am().IncrementAchievement(name);
    }
};

TEST_F(AchievementsTest, TheAuthoredListHasTheCoffinsAt35To37AndEveryAchievementTheGameFeeds) {
    const auto& list = am().achievementsList;
    // Positions up to 37 are read below, hence at least 38 entries. The positions matter because
    // the record stores progress by position: moving an entry would hand a player's progress to
    // another achievement.
    ASSERT_GE(list.size(), 38u);
    EXPECT_EQ(list[35].achievementName, "Coffin Surfing");
    EXPECT_EQ(list[36].achievementName, "Disco Coffin");
    EXPECT_EQ(list[37].achievementName, "Coffin Joe");
    // The game reports progress by these names, so a name spelled differently in the authored list
    // would not be found and its achievement could not advance.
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
        // insert() reports false in its second part when the value is already there, which is how
        // duplicates are found. A name used twice would make the lookup by name ambiguous.
        EXPECT_TRUE(names.insert(a.achievementName).second) << "twice: " << a.achievementName;
        EXPECT_TRUE(rows.insert(a.orderInMenu).second) << "menu row taken twice: " << a.orderInMenu;
        EXPECT_GE(a.completeValue, 1) << a.achievementName;
    }
    // The rows are all different, so a lowest of 0 and a highest of size - 1 prove that they fill
    // the menu without a gap: three achievements could only have rows 0, 1 and 2.
    EXPECT_EQ(*rows.begin(), 0);
    EXPECT_EQ(*rows.rbegin(), static_cast<int32_t>(list.size()) - 1);
    EXPECT_EQ(user().achievements.size(), list.size()) << "a new record counts every achievement";
}

TEST_F(AchievementsTest, AShortOrDamagedProgressListIsPaddedAndClamped) {
    const int32_t goal2 = am().achievementsList[2].completeValue;
    UserData record;
    // One entry of each kind: a valid count, a value below the claimed mark, a count past its
    // goal, and the claimed mark itself. The rest of the list is absent and has to be padded with
    // zeros.
    record.achievements = {3, -5, goal2 + 1000, -1};
    EXPECT_TRUE(am().RepairProgress(record));
    ASSERT_EQ(record.achievements.size(), am().achievementsList.size());
    EXPECT_EQ(record.achievements[0], 3);
    EXPECT_EQ(record.achievements[1], 0) << "below -1 reads as not started";
    EXPECT_EQ(record.achievements[2], goal2) << "past the goal reads as the goal";
    EXPECT_EQ(record.achievements[3], AchievementsManager::kClaimed);
    EXPECT_TRUE(std::all_of(record.achievements.begin() + 4, record.achievements.end(),
                            [](int32_t v) { return v == 0; }));
    // The return value says whether anything was changed, so a second pass over the same record
    // must report false.
    EXPECT_FALSE(am().RepairProgress(record)) << "a repaired list needs nothing more";

    // Entries past the list (a newer game's) are kept, not lost.
    record.achievements.push_back(7);
    EXPECT_FALSE(am().RepairProgress(record));
    EXPECT_EQ(record.achievements.back(), 7);
}

TEST_F(AchievementsTest, AnAchievementCompletesAtItsGoalAndThenStopsCounting) {
    const std::string name = "Zombie Killer";
    const int i = index(name);
    // Two steps are needed below the goal. With a goal of 1, goal - 2 would be -1, which is the
    // claimed mark and would never count.
    ASSERT_GE(goal(name), 2);
    progress(name) = goal(name) - 2;
    // Cleared before a step so that the check afterwards sees whether this step, and not an
    // earlier one, asked for a save.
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
    // The queue holds positions in the authored list, not names.
    EXPECT_EQ(am().achievementAnimationList, std::deque<int>{i});

    // At the goal, one more step must change nothing: not the number, not the queue, and no save
    // is asked for.
    DataManager::instance->saveGame = false;
    am().IncrementAchievement(name);
    EXPECT_EQ(progress(name), goal(name)) << "a complete achievement stays at its goal";
    EXPECT_EQ(am().achievementAnimationList.size(), 1u) << "announced once";
    EXPECT_FALSE(DataManager::instance->saveGame);

    progress(name) = AchievementsManager::kClaimed;
    am().IncrementAchievement(name);
    EXPECT_EQ(progress(name), AchievementsManager::kClaimed) << "claimed never counts again";
}

TEST_F(AchievementsTest, ALongRunWithoutPowerUpsAdvancesItsDistanceAchievementsInTheRecord) {
    ASSERT_GT(runUntilInGame(), 0);
    // Distance and the absence of power-ups are set by hand, then the run is ended, since that is
    // the moment at which the distance is judged.
    gm()->usedPowerUp = false;
    gm()->stats.totalDistance = 2500;
    gm()->EndGame();
    for (const char* advanced : {"Run Like The Devil", "Legs Of Steel", "Survivor", "Omega Man"})
        EXPECT_EQ(progress(advanced), 1) << advanced;
    // The trailing underscore is needed because "not" is a reserved word in C++.
    for (const char* not_ : {"Marathon Man", "I'm Legend"})
        EXPECT_EQ(progress(not_), 0) << not_;
    engine->run(2);
    // After two frames the first pop-up may already have left the queue to be shown, so the one on
    // screen is counted with those waiting: 3 + 1 or 4 + 0.
    EXPECT_EQ(am().achievementAnimationList.size() + (am().anim ? 1u : 0u), 4u)
        << "each goal of 1 is complete and waits for its pop-up";
}

TEST_F(AchievementsTest, NothingCountsDuringTheTutorialOrForAnUnknownName) {
    GameObject* go = GameObject::create("Tutorial");
    ScopedInstance<TutorialManager> tutorial(go->addComponent<TutorialManager>());
    // The same name is tried during and after the tutorial, so the refusal can come from nothing
    // but the flag.
    TutorialManager::instance->playingTutorial = true;
    am().IncrementAchievement("Boing");
    EXPECT_EQ(progress("Boing"), 0);
    TutorialManager::instance->playingTutorial = false;
    // The whole list is compared, because an unknown name that slipped through could change an
    // entry the test would not think of.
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
    // Balances other than zero, so that a reward which replaced the balance instead of adding to
    // it would be noticed.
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

    // The unlocked badge follows from the claimed mark in the progress list. It is not written
    // into the record's icon list, which the last of these checks confirms.
    EXPECT_TRUE(am().BadgeUnlocked(name)) << "a claimed badge is an avatar";
    EXPECT_EQ(am().UnlockedBadges(), std::vector<std::string>{name});
    EXPECT_TRUE(user().iconList.empty() || std::find(user().iconList.begin(), user().iconList.end(),
                                                     name) == user().iconList.end());

    // The progress now holds the claimed mark and no longer the goal, so there is nothing to pay.
    EXPECT_FALSE(am().Claim(index(name)));
    EXPECT_EQ(user().totalCoins, 100 + a.reward_Coins);
    EXPECT_EQ(user().totalGems, 7 + a.reward_Gems);
    // The positions just outside both ends of the list are refused with false instead of being
    // read.
    EXPECT_FALSE(am().Claim(-1));
    EXPECT_FALSE(am().Claim(static_cast<int>(am().achievementsList.size())));
}

TEST_F(AchievementsTest, ARewardStopsAtTheLargestBalanceInsteadOfWrapping) {
    const std::string name = "Stop The Apocalypse";
    // One below the largest 32-bit value, 2147483646: a reward of 2 or more would pass the limit
    // and, added plainly, overflow. The claim still succeeds and the balance stays at 2147483647.
    user().totalCoins = std::numeric_limits<int32_t>::max() - 1;
    progress(name) = goal(name);
    EXPECT_TRUE(am().Claim(index(name)));
    EXPECT_EQ(user().totalCoins, std::numeric_limits<int32_t>::max());
}

TEST_F(AchievementsTest, PopUpsShowOneAfterTheOtherInTheOrderTheyCompleted) {
    // Two completions in one frame: two pop-ups of 3.5 s each, the first completed first.
    completeNow("Here They Are");
    // Completed second although the authored order may differ: the queue goes by time of
    // completion.
    completeNow("Boing");
    ASSERT_EQ(am().achievementAnimationList.size(), 2u);
    ASSERT_TRUE(am().text);
    engine->run(30);
    EXPECT_TRUE(am().anim);
    EXPECT_EQ(am().popupIndex, index("Here They Are"));
    EXPECT_EQ(am().text->text, "Here They Are");
    // The pop-up being shown has already been taken from the queue, so just the second one waits
    // there.
    EXPECT_EQ(am().achievementAnimationList.size(), 1u);
    // Counted from the completions at 60 frames a second: frame 210 still shows the first, frame
    // 270 falls within the second's time, and by frame 510 both are over, as twice 3.5 s is 420
    // frames.
    engine->run(3 * 60);
    EXPECT_EQ(am().popupIndex, index("Here They Are")) << "still the first after 3 s";
    engine->run(60);
    EXPECT_EQ(am().popupIndex, index("Boing"));
    EXPECT_EQ(am().text->text, "Boing");
    EXPECT_TRUE(am().achievementAnimationList.empty());
    engine->run(4 * 60);
    EXPECT_FALSE(am().anim);
    const auto voices = record.voices();
    // One spoken line for each pop-up, so two completions in the same frame are not merged into
    // one announcement.
    EXPECT_EQ(std::count(voices.begin(), voices.end(), "Tobrin:Logro Desbloqueado"), 2);
}

TEST_F(AchievementsTest, ANumberInTheNameIsLiftedOutOfTheTextKey) {
    // The translation function is a static hook shared by the whole program, so it is saved here
    // and put back at the end of the test.
    auto saved = AchievementsManager::translate;
    AchievementsManager::translate = [](const std::string& key) -> std::string {
        if (key == "Hat Lv#")
            return "Hat level #";
        if (key == "Hat Lv#_Description")
            return "Own every hat of level # (@ time)";
        if (key == "Boing_Description")
            return "@ bounce";
        // Unknown keys come back in brackets, which shows that a text did not come from one of the
        // entries above.
        return "[" + key + "]";
    };
    Achievement hat{"Hat Lv3", 1, 0, 0, 0};
    // "Hat Lv3" is looked up as "Hat Lv#", found as "Hat level #", and the 3 is put back in place
    // of the #. One text thus serves every level.
    EXPECT_EQ(AchievementsManager::Title(hat), "Hat level 3");
    // The description's key is the same one with "_Description" added. In its text # takes the
    // number from the name and @ takes the goal, here 3 and 1.
    EXPECT_EQ(AchievementsManager::Description(hat), "Own every hat of level 3 (1 time)");
    Achievement twelve{"Level 12 Hero", 5, 0, 0, 0};
    // The key is "Level # Hero": both digits become a single #. A # for each digit would put the
    // number back wrongly.
    EXPECT_EQ(AchievementsManager::Title(twelve), "[Level 12 Hero]") << "one # for the number";
    Achievement boing{"Boing", 3, 0, 0, 0};
    EXPECT_EQ(AchievementsManager::Description(boing), "3 bounce");
    AchievementsManager::translate = saved;
}

TEST_F(AchievementsTest, CoffinKillsOfAnOlderRecordFillTheCoffinAchievements) {
    // Kills counted in the general statistics while the coffin achievements still stand at 0. The
    // fill copies them over but stops at the goal: 12 kills give 12 towards a goal of 50 and 10
    // towards a goal of 10.
    user().stats.dancingCoffinKills = 12;
    progress("Coffin Joe") = 3;  // already counting: left alone
    am().BackFillCoffinAchievements();
    EXPECT_EQ(progress("Coffin Surfing"), std::min(12, goal("Coffin Surfing")));
    EXPECT_EQ(progress("Disco Coffin"), std::min(12, goal("Disco Coffin")));
    EXPECT_EQ(progress("Coffin Joe"), 3);
    // The authored goal decides whether 12 kills complete the first coffin achievement. If they
    // do, it alone is announced, at position 35.
    if (goal("Coffin Surfing") <= 12) {
        EXPECT_EQ(am().achievementAnimationList, std::deque<int>{35});
    }
}

TEST_F(AchievementsTest, TheMainMenuMarkerShowsWhileAnAchievementWaitsToBeClaimed) {
    engine->frame();  // the game scene is loaded: the menu belongs to it
    GameObject* menu = GameObject::create("Main Menu - Panel");
    // The marker is a child of the menu with the name under which the buttons look for it, and it
    // is there before the component is added.
    GameObject* warning = GameObject::create("achievementsWarning");
    warning->setParent(menu);
    HUDButtons* buttons = menu->addComponent<HUDButtons>();
    // A frame for the new component to start; with nothing complete it hides the marker, which was
    // created visible.
    engine->frame();
    EXPECT_FALSE(warning->activeSelf());
    ASSERT_EQ(HUDButtons::mainMenuPanelInstance.get(), buttons);
    completeNow("Boing");
    EXPECT_TRUE(warning->activeSelf()) << "refreshed when an achievement completes";
    EXPECT_TRUE(am().Claim(index("Boing")));
    // After the claim the test asks for the check itself, whereas the completion above refreshed
    // the marker on its own.
    buttons->AchievementWarningCheck();
    EXPECT_FALSE(warning->activeSelf());
}

// A menu row built the way its template lays it out: the parts named as the row's fields.
class AchievementRowTest : public AchievementsTest {
protected:
    // Builds the row by hand, with its parts under the names by which the row finds them. The
    // row's own component is added last, when all the parts are in place. The two reward
    // containers get neither image nor text, since they are just shown or hidden.
    AchievementContent* makeRow() {
        GameObject* root = GameObject::create("Achievement Row");
        root->addComponent<platform::UiImage>();
        for (const char* name : {"icon", "achName", "achDesc", "progress", "goldReward",
                                 "gemsReward", "goldContainer", "gemsContainer", "slider"}) {
            GameObject* g = GameObject::create(name);
            g->setParent(root);
            if (std::string(name) == "icon")
                g->addComponent<platform::UiImage>();
            else if (std::string(name) != "goldContainer" && std::string(name) != "gemsContainer")
                g->addComponent<platform::UiText>();
        }
        GameObject* fill = GameObject::create("Fill");
        // The fill belongs under the slider and not under the root: bar() reaches it by the path
        // "slider/Fill".
        fill->setParent(root->findChild("slider"));
        fill->addComponent<platform::UiRect>();
        fill->addComponent<platform::UiImage>();
        GameObject* button = GameObject::create("rewardButton");
        button->setParent(root);
        button->addComponent<platform::UiButton>();
        return root->addComponent<AchievementContent>();
    }
    std::string text(AchievementContent* row, const char* part) {
        return row->gameObject()->findChild(part)->getComponent<platform::UiText>()->text;
    }
    bool shown(AchievementContent* row, const char* part) {
        return row->gameObject()->findChild(part)->activeSelf();
    }
    float bar(AchievementContent* row) {
        // The bar is filled by moving the right anchor of its rectangle, so this value is the
        // filled share, from 0 to 1.
        return row->gameObject()
            ->findChild("slider/Fill")
            ->getComponent<platform::UiRect>()
            ->anchorMax.x;
    }
    platform::UiButton* button(AchievementContent* row) {
        return row->gameObject()->findChild("rewardButton")->getComponent<platform::UiButton>();
    }
};

TEST_F(AchievementRowTest, ARowShowsItsProgressItsRewardAndWhetherItCanBeClaimed) {
    engine->frame();  // the game scene is loaded: the rows belong to it
    struct Case {
        int32_t goal, gold, gems, value;
        const char* progress;
        float bar;
        bool claimable, goldShown, gemsShown;
    };
    // The second case reads 7 of 50, a bar of 0.14. A value of 60 is cut to the goal and can be
    // claimed. The claimed mark -1 is shown as a full bar but offers neither a button nor a
    // reward. A reward of 0 hides its container.
    const Case cases[] = {
        {1, 500, 0, 0, "", 0, false, true, false},  // a goal of 1: no progress text
        {50, 1500, 5, 7, "7 / 50", 7.0f / 50, false, true, true},
        {50, 0, 5, 60, "50 / 50", 1, true, false, true},       // past the goal reads the goal
        {50, 1500, 5, -1, "50 / 50", 1, false, false, false},  // claimed: the goal, no reward
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.goal) + ", " + std::to_string(c.value));
        // A new row for each case, so that nothing shown by the case before can carry over.
        AchievementContent* row = makeRow();
        row->ContentUpdate({"Zombie Slayer", c.goal, c.gold, c.gems, 1}, c.value, true, 1);
        EXPECT_EQ(text(row, "progress"), c.progress);
        EXPECT_FLOAT_EQ(bar(row), c.bar);
        EXPECT_EQ(row->claimable, c.claimable);
        EXPECT_EQ(row->claimed, c.value < 0);
        EXPECT_EQ(shown(row, "goldContainer"), c.goldShown);
        EXPECT_EQ(shown(row, "gemsContainer"), c.gemsShown);
        EXPECT_EQ(text(row, "achName"), "Zombie Slayer");
        EXPECT_EQ(button(row)->interactable, c.claimable);
    }
}

TEST_F(AchievementRowTest, TheRowsButtonPaysOnceAndTheRowTurnsClaimed) {
    engine->frame();
    const std::string name = "Zombie Slayer";
    // A copy, so the reward compared below does not depend on the list.
    const Achievement a = am().achievementsList[index(name)];
    progress(name) = a.completeValue;
    user().totalCoins = 0;
    AchievementContent* row = makeRow();
    row->ContentUpdate(a, progress(name), false, index(name));
    ASSERT_TRUE(row->claimable);
    // The first press goes through the button, as a player's would. The second calls the row
    // directly, past the button's interactable flag, so the refusal has to come from the claim
    // itself.
    button(row)->click();
    EXPECT_EQ(progress(name), AchievementsManager::kClaimed);
    EXPECT_EQ(user().totalCoins, a.reward_Coins);
    EXPECT_TRUE(row->claimed);
    row->ClaimButton();
    EXPECT_EQ(user().totalCoins, a.reward_Coins) << "a second press pays nothing";
    EXPECT_FALSE(shown(row, "goldContainer"));
}

TEST_F(AchievementsTest, TheMenuListsEveryAchievementInItsAuthoredOrder) {
    engine->frame();  // the game scene with its menu manager
    engine->run(30);
    HUD_Manager* hud = HUD_Manager::instance.get();
    ASSERT_TRUE(hud);
    // A row nobody is authored for shows the first achievement.
    auto& list = am().achievementsList;
    const int moved = index("Boing");
    const int32_t emptyRow = list[moved].orderInMenu;
    // Leaves a gap in the authored order: no achievement names this row any more, and 1000 lies
    // beyond the menu's rows. The menu must still have one row per achievement and fill the gap
    // with the first in the list.
    list[moved].orderInMenu = 1000;
    // The single achievement that can be claimed, so that the loop below expects a claimable row
    // for it and for no other.
    progress("Zombie Killer") = goal("Zombie Killer");
    // The menu is made with the main menus, from the "menu" bundle.
    ASSERT_NE(bundles->openNow("menu"), nullptr);
    hud->CreateMenu("Achievements Menu", "menu");
    hud->AchievementsState(true);
    GameObject* container = hud->Element("Achievements Menu", "achievementsContainer");
    ASSERT_TRUE(container);
    // The rows are not expected at once: the menu gets a second to fill, and its loading icon must
    // be gone afterwards.
    engine->run(60);
    ASSERT_EQ(container->childCount(), list.size());
    for (size_t row = 0; row < list.size(); ++row) {
        const AchievementContent* content =
            container->child(row)->getComponent<AchievementContent>();
        ASSERT_TRUE(content);
        // Row numbers and list positions are different things: each row's content says which
        // achievement it holds, and that achievement's orderInMenu must lead back to the row.
        if (static_cast<int32_t>(row) == emptyRow)
            EXPECT_EQ(content->index, 0) << row;
        else
            EXPECT_EQ(list[content->index].orderInMenu, static_cast<int32_t>(row)) << row;
        EXPECT_EQ(content->lightColor, row % 2 == 0) << "the shades alternate";
        EXPECT_EQ(content->claimable, content->index == index("Zombie Killer")) << row;
    }
    EXPECT_FALSE(hud->Element("Achievements Menu", "loadingIcon")->activeSelf());

    hud->AchievementsState(false);
    EXPECT_FALSE(hud->IsOpen("Achievements Menu"));
    // The menu counts as closed at once, but its panel may stay visible for a moment, so half a
    // second passes before it must be hidden.
    engine->run(30);
    EXPECT_FALSE(hud->Element("Achievements Menu", "achievementsPanel")->activeInHierarchy());
}

}  // namespace
