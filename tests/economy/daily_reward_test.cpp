/*
 * Drives the daily reward through the running game and its menu, on a clock handed out by a local
 * time server. A test writes day and stamp into the record, moves the clock with passAt or
 * claimAt, then reads the record, the player's balance, the menu's texts and the store's reward
 * lines. One rule is behind nearly all the numbers: a reward can be claimed from nextStamp until
 * one margin later, and a claim sets nextStamp to its own time plus the margin. The two schedule
 * tests need no game and call the manager directly.
 */
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../core/RunFixture.h"
#include "economy/DailyRewardManager.h"
#include "economy/StoreManager.h"
#include "platform/render/Animator.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiText.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "tests/support/TimeServer.h"
#include "ui/HUDButtons.h"
#include "ui/HUD_Manager.h"

using namespace tobrin;
using platform::GameObject;
using T = StoreReward::StoreRewardType;

namespace {

constexpr int32_t kStart = 1'700'000'000;  // a server time in seconds

// The game with a time server of the test's own: every pass and claim reads its clock.
class DailyRewardTest : public RunTest {
protected:
    void SetUp() override {
        server = std::make_unique<TimeServer>();
        server->set(kStart);
        // The address is in the settings before the base set-up, so that the game it brings up
        // asks this server from its first request.
        FirebaseManager::settings().timeUrl = server->url();
        RunTest::SetUp();
        ASSERT_TRUE(pump([] {
            return DailyRewardManager::instance && StoreManager::instance && HUD_Manager::instance;
        }));
        // Times in the tests are built from this margin; the timer texts below expect it to be 24
        // hours, 86400 seconds.
        M = daily()->dailyRewardTimeStampMargin;
        ASSERT_GT(runUntilInGame(), 0);
        // The menu exists (it is made with the main menus, from the "menu" bundle), closed;
        // the scene's first pass runs once it does.
        ASSERT_NE(bundles->openNow("menu"), nullptr);
        HUD_Manager::instance->CreateMenu("Daily Reward Menu", "menu");
        ASSERT_TRUE(DailyRewardManager::dailyRewardScreen);
        ASSERT_TRUE(pump([] { return !daily()->first; })) << "the start routine's pass";
        // Wiped only after the start routine's pass, which writes to the record itself; wiping
        // earlier would leave that pass's stamp in place.
        record() = DailyRewardData();
        UserData& r = game();
        r.totalCoins = 0;
        r.totalGems = 0;
        r.skinList = {"Tobrin"};
        r.hatList.clear();
        r.iconList.clear();
        // Cleared last, so that a test finding it true knows its own pass, claim or reset set it.
        DataManager::instance->saveDaily = false;
    }
    // The game goes down before the address and the server do, so nothing is left running that
    // could ask a server already destroyed.
    void TearDown() override {
        RunTest::TearDown();
        FirebaseManager::settings().timeUrl.clear();
        server.reset();
    }
    static DailyRewardManager* daily() { return DailyRewardManager::instance.get(); }
    static DailyRewardData& record() { return DataManager::instance->firebaseDailyRewardData; }
    static UserData& game() { return DataManager::instance->firebaseGameData; }
    static int32_t serverTime() { return FirebaseManager::instance->presentTimeStamp; }
    // Frames until `done` holds, for at most five seconds of the wall clock (the answers come
    // over a real socket).
    bool pump(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < until) {
            engine->frame();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        // Asked once more after the loop, so a condition met by the very last frame still counts.
        return done();
    }
    // The server's clock reads `t`; one refresh pass runs on it.
    void passAt(int32_t t) {
        server->set(t);
        // A pass ends some frames after the call, once the server has answered, so the count is
        // compared with its value from before. If a pass already under way ends first, with an
        // older time, the clock check below fails. A failed ASSERT leaves only this helper; the
        // calling test runs on.
        const int32_t before = daily()->PassesDone();
        daily()->CallOpenRewardPanel();
        ASSERT_TRUE(pump([&] { return daily()->PassesDone() > before; }))
            << "no answer of the time server";
        ASSERT_EQ(serverTime(), t);
    }
    // The claim button pressed at server time `t`; waits until the claim is over.
    void claimAt(int32_t t) {
        server->set(t);
        // Waits for the routine to end and not for a reward, so it also serves for a claim that is
        // refused.
        const platform::RoutineHandle claim = daily()->CallClaimReward();
        ASSERT_TRUE(pump([&] { return !claim.running(); })) << "the claim never ended";
    }
    GameObject* element(const char* name) const {
        return platform::Ui::findObject(DailyRewardManager::dailyRewardScreen.get(), name);
    }
    std::string text(const char* name) const {
        platform::UiText* t =
            element(name) ? element(name)->getComponent<platform::UiText>() : nullptr;
        // A missing element or label gives a text no test expects, so the comparison fails instead
        // of the test crashing. claimable() has no such fallback and needs the button to exist.
        return t ? t->text : "<none>";
    }
    bool claimable() const {
        return element("claimButton")->getComponent<platform::UiSelectable>()->interactable;
    }
    // Refers to the store's own list, so what it shows changes with the next claim; read the lines
    // before claiming again.
    static const std::vector<StoreReward>& lines() {
        return StoreManager::instance->unlockingRewardIndex;
    }

    std::unique_ptr<TimeServer> server;
    int32_t M = 0;
};

}  // namespace

TEST_F(DailyRewardTest, ClaimedOnDayOneAndTwoAMissedWindowOnDayFourStartsOver) {
    // A new player: the first pass finds the (never opened) window missed and starts over.
    passAt(kStart);
    EXPECT_EQ(record().day, 0);
    EXPECT_EQ(record().nextStamp, kStart);
    EXPECT_TRUE(logged("Reset Timer"));
    // The pass that resets the streak leaves the button off, even though its stamp is already due.
    // It takes a second pass to offer day 1.
    passAt(kStart + 1);
    ASSERT_TRUE(claimable()) << "day 1 is claimable from the next pass on";
    EXPECT_EQ(text("goldReward"), "250 ");

    const int32_t day1 = kStart + 60;
    claimAt(day1);
    EXPECT_EQ(record().day, 1);
    // The next window counts from the moment of the claim, not from the old stamp: claiming 60
    // seconds late moves the next day by 60 seconds too.
    EXPECT_EQ(record().nextStamp, day1 + M);
    EXPECT_EQ(game().totalCoins, 250);
    EXPECT_TRUE(DataManager::instance->saveDaily);

    // Day 2 opens at day1 + M, so this is one hour into its window.
    const int32_t day2 = day1 + M + 3600;  // the next day, inside its window
    passAt(day2);
    ASSERT_TRUE(claimable());
    EXPECT_EQ(text("goldReward"), "500 ");
    EXPECT_EQ(text("gemsReward"), "1 ");
    claimAt(day2);
    EXPECT_EQ(record().day, 2);
    EXPECT_EQ(game().totalCoins, 750);
    EXPECT_EQ(game().totalGems, 1);

    // Day 3 passes without a visit; on day 4 the window of day 3 is over.
    const int32_t day4 = day2 + 2 * M + 60;
    passAt(day4);
    EXPECT_EQ(record().day, 0) << "the streak starts over";
    EXPECT_EQ(record().nextStamp, day4);
    EXPECT_FALSE(claimable());
    passAt(day4 + 1);
    EXPECT_TRUE(claimable());
    EXPECT_EQ(text("goldReward"), "250 ") << "day 1's reward again";
    EXPECT_EQ(text("dayText"), "day 1");
}

TEST_F(DailyRewardTest, TheWindowOpensAfterOneMarginAndClosesAfterTwo) {
    const int32_t claimed = kStart;
    record().day = 1;
    // As if day 1 had been claimed at kStart: the window runs from claimed + M up to, but not
    // including, claimed + 2 * M.
    record().nextStamp = claimed + M;
    struct Case {
        int32_t at;
        bool claimable;
        const char* status;
        std::string timer;
        int32_t dayAfter;
    };
    // The rows share one record and must stay in this order. The fourth resets the day and moves
    // the stamp to claimed + 2 * M, so the fifth, one second later, has 86399 seconds left: 23 :
    // 59 : 59. Below one hour the timer shows minutes and seconds only.
    const Case cases[] = {
        {claimed + M - 1, false, "dailyreward_startsin", "00 : 01", 1},
        {claimed + M, true, "dailyreward_endsin", "24 : 00 : 00", 1},
        {claimed + 2 * M - 1, true, "dailyreward_endsin", "00 : 01", 1},
        {claimed + 2 * M, false, "", "", 0},  // missed: the streak resets
        {claimed + 2 * M + 1, true, "dailyreward_endsin", "23 : 59 : 59", 0},
    };
    for (const Case& c : cases) {
        passAt(c.at);
        SCOPED_TRACE("server time T + " + std::to_string(c.at - claimed));
        EXPECT_EQ(claimable(), c.claimable);
        EXPECT_EQ(daily()->Grow(), c.claimable);
        EXPECT_EQ(record().day, c.dayAfter);
        // An empty status marks the row that resets; there the new stamp is checked in place of
        // the texts.
        if (*c.status) {
            EXPECT_EQ(daily()->StatusTextKey(), c.status);
            EXPECT_EQ(text("statusText"), c.status);
            EXPECT_EQ(text("timerForNextDay"), c.timer);
            EXPECT_EQ(text("rewardText"),
                      c.claimable ? "dailyreward_claimnow" : "dailyreward_nextreward");
        } else {
            EXPECT_EQ(record().nextStamp, c.at) << "claimable at once after the reset";
        }
    }
    platform::Animator* grow = element("claimAnim")->getComponent<platform::Animator>();
    ASSERT_TRUE(grow);
    // Holds because the last row left a reward waiting.
    EXPECT_TRUE(grow->getBool("Grow"));
}

TEST_F(DailyRewardTest, TheLastDayRepeatsAndAnOwnedSkinGivesOnlyTheCurrencyLines) {
    const DailyRewardSeed& basic = daily()->GetSeed("Basic");
    // The expectations below rest on the shipped schedule ending with day 7 and this one skin, so
    // a changed schedule stops the test here and not at a puzzling line count.
    ASSERT_GE(basic.reward.size(), 7u);
    ASSERT_EQ(basic.reward.back().day, 7);
    ASSERT_EQ(basic.reward.back().reward.skinReward, std::vector<std::string>{"Street Runner"});
    const int32_t gold7 = basic.reward.back().reward.goldReward;
    const int32_t gems7 = basic.reward.back().reward.gemsReward;

    record().day = 6;  // six claims in a row: the seventh is due
    record().nextStamp = kStart;
    claimAt(kStart);
    // One line for each part of the bundle, in the order skin, gold, gems.
    ASSERT_EQ(lines().size(), 3u);
    EXPECT_EQ(lines()[0].code, "Street Runner");
    EXPECT_EQ(lines()[0].rewardType, T::Skin);
    EXPECT_EQ(lines()[1].rewardType, T::Gold);
    EXPECT_EQ(lines()[1].code, "oro_3");
    EXPECT_EQ(lines()[1].moneyValue, gold7);
    EXPECT_EQ(lines()[2].rewardType, T::Gems);
    EXPECT_EQ(lines()[2].code, "gema_3");
    EXPECT_EQ(lines()[2].moneyValue, gems7);
    EXPECT_TRUE(StoreManager::instance->SkinUnlocked("Street Runner"));

    // The eighth claim: day 7's bundle again, the skin already owned.
    const int32_t eighth = kStart + M + 10;
    claimAt(eighth);
    // The day goes on counting past the end of the schedule; only the reward stays at the last
    // entry.
    EXPECT_EQ(record().day, 8);
    ASSERT_EQ(lines().size(), 2u) << "the gold and gem lines only";
    EXPECT_EQ(lines()[0].rewardType, T::Gold);
    EXPECT_EQ(lines()[0].moneyValue, gold7);
    EXPECT_EQ(lines()[1].moneyValue, gems7);
    EXPECT_EQ(game().totalCoins, 2 * gold7);
    EXPECT_EQ(game().totalGems, 2 * gems7);
    // Claiming an owned skin must not add it to the list a second time.
    EXPECT_EQ(std::count(game().skinList.begin(), game().skinList.end(), "Street Runner"), 1);
}

TEST_F(DailyRewardTest, ABundleWithoutGemsStillShowsAGemLine) {
    record().nextStamp = kStart;  // day 1 pays gold only
    ASSERT_EQ(daily()->GetNextReward(daily()->GetSeed("Basic")).gemsReward, 0);
    claimAt(kStart);
    ASSERT_EQ(lines().size(), 2u);
    EXPECT_EQ(lines()[1].rewardType, T::Gems);
    EXPECT_EQ(lines()[1].moneyValue, 0);
    EXPECT_EQ(daily()->ClaimEffectsPlayed(), 1);
    ASSERT_TRUE(pump([] { return StoreManager::instance->UnlockPanelOpen(); }));
    // The panel shows one line at a time: gold first, then the gem line with its zero.
    StoreManager::instance->Next();
    ASSERT_TRUE(pump([] {
        // Waits for part of the key only, so a wrong amount fails the comparison below with both
        // texts shown, not as a timeout.
        return StoreManager::instance->UnlockText().find("general_gems") != std::string::npos;
    }));
    EXPECT_EQ(StoreManager::instance->UnlockText(), "0 general_gems_sing");
}

TEST_F(DailyRewardTest, ARewardIsClaimedOnceWhateverThePresses) {
    record().nextStamp = kStart;
    server->set(kStart);
    // Two presses while the first claim still waits for the server's clock.
    server->hold(true);
    const int servedBefore = server->served();
    const platform::RoutineHandle first = daily()->CallClaimReward();
    engine->frame();
    EXPECT_TRUE(daily()->Claiming());
    const platform::RoutineHandle second = daily()->CallClaimReward();
    engine->frame();
    server->hold(false);
    ASSERT_TRUE(pump([&] { return !first.running() && !second.running(); }));
    EXPECT_EQ(record().day, 1);
    EXPECT_EQ(game().totalCoins, 250);
    EXPECT_EQ(server->served() - servedBefore, 1) << "the second press asked for nothing";
    // A press after the claim (the button has not been refreshed yet): the window is checked
    // again on the time it reads, and the next reward is not due.
    claimAt(kStart + 5);
    EXPECT_EQ(record().day, 1);
    EXPECT_EQ(game().totalCoins, 250);
    // A refused press must leave the stamp alone; had it moved to kStart + 5 + M, repeated presses
    // would keep pushing the next reward away.
    EXPECT_EQ(record().nextStamp, kStart + M);
    EXPECT_FALSE(claimable());
}

TEST_F(DailyRewardTest, TheFirstPassOpensAWaitingRewardUnlessATutorialIsDue) {
    record().nextStamp = kStart;
    for (bool tutorial : {true, false}) {
        SCOPED_TRACE(tutorial ? "tutorial due" : "no tutorial");
        // Puts the menu state and the first-pass flag back, as the round before has used them up.
        // The two rounds also read different times, so passAt can't take the old answer for the
        // new one.
        HUD_Manager::instance->DailyRewardState(false);
        DataManager::instance->forceTutorial = tutorial;
        daily()->first = true;
        passAt(kStart + (tutorial ? 1 : 2));
        EXPECT_EQ(HUD_Manager::instance->dailyRewardState, !tutorial);
        EXPECT_EQ(daily()->panelOpen, !tutorial);
        EXPECT_FALSE(daily()->first);
    }
    DataManager::instance->forceTutorial = false;
}

TEST_F(DailyRewardTest, TheMainMenusMarkerShowsAWaitingReward) {
    GameObject* mainMenu = GameObject::create("Main Menu - Panel");
    GameObject* warning = GameObject::create("dailyRewardWarning");
    warning->setParent(mainMenu);
    // The passes look for the marker under this screen, so a bare panel with a child of the right
    // name stands in for the main menu.
    DailyRewardManager::mainMenuScreen = mainMenu;
    record().nextStamp = kStart + 100;
    passAt(kStart);
    EXPECT_FALSE(warning->activeSelf());
    passAt(kStart + 100);
    EXPECT_TRUE(warning->activeSelf());
    // The pointer is static and would otherwise carry this test's panel into the next one.
    DailyRewardManager::mainMenuScreen = nullptr;
}

TEST_F(DailyRewardTest, TheMenuOpensRepeatsItsPassesAndCloses) {
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. No passAt here: opening the menu has to
    // start the passes by itself.
    record().nextStamp = kStart + 3725;
    server->set(kStart);
    HUDButtons::OpenDailyReward();
    EXPECT_TRUE(HUD_Manager::instance->IsOpen("Daily Reward Menu"));
    EXPECT_TRUE(daily()->panelOpen);
    ASSERT_TRUE(pump([&] { return text("timerForNextDay") == "01 : 02 : 05"; }));
    // A second later of the server's clock, the open menu counts down by itself.
    server->set(kStart + 1);
    ASSERT_TRUE(pump([&] { return text("timerForNextDay") == "01 : 02 : 04"; }));
    HUDButtons::CloseDailyReward();
    EXPECT_FALSE(daily()->panelOpen);
    EXPECT_FALSE(HUD_Manager::instance->IsOpen("Daily Reward Menu"));
    const int before = server->served();
    engine->run(200);  // passes stop after the running one
    // Leaves room for requests already on their way when the menu closed.
    EXPECT_LE(server->served(), before + 2);
}

TEST_F(DailyRewardTest, DeveloperResetsMakeTheRewardAndTheVideoAvailable) {
    record().nextStamp = kStart + 500;
    record().videoMinTimeStamp = kStart + 900;
    server->set(kStart + 10);
    // A routine, because it has to wait for the server's time: the stamp becomes that time, kStart
    // + 10, which makes the reward due at once.
    const platform::RoutineHandle reset = daily()->startRoutine(daily()->ResetTimer());
    ASSERT_TRUE(pump([&] { return !reset.running(); }));
    EXPECT_EQ(record().nextStamp, kStart + 10);
    daily()->ResetDay();
    EXPECT_EQ(record().videoMinTimeStamp, 0);
    EXPECT_TRUE(DataManager::instance->saveDaily);
}

TEST(DailyRewardSchedule, UnknownSchedulesAreEmptyAndEveryDayIsFound) {
    DailyRewardManager m;
    m.dailyRewardList = {{"Basic", {{1, {100, 0, {}, {}, {}, {}}}, {2, {200, 2, {}, {}, {}, {}}}}}};
    EXPECT_TRUE(m.GetSeed("Nope").reward.empty());
    EXPECT_EQ(m.GetSeedByName("Basic").reward.size(), 2u);
    // Compares addresses: GetSeed must hand out a reference into the list, not a copy.
    EXPECT_EQ(&m.GetSeed("Basic"), &m.dailyRewardList[0]) << "the found schedule itself";
    EXPECT_EQ(m.GetNextReward(m.GetSeed("Nope")).goldReward, 0);
    // Without a record the next day is day 1.
    EXPECT_EQ(m.GetNextReward(m.GetSeed("Basic")).goldReward, 100);
}

TEST(DailyRewardSchedule, ThePhaseOfTheTimeline) {
    DailyRewardData r;
    r.nextStamp = 1000;
    using P = DailyRewardManager::Phase;
    // With a margin of 100 the window is 1000 to 1099; its first second belongs to it and second
    // 1100 does not.
    const struct {
        int32_t now;
        P phase;
    } cases[] = {{999, P::Waiting}, {1000, P::Claimable}, {1099, P::Claimable}, {1100, P::Missed}};
    for (const auto& c : cases)
        EXPECT_EQ(DailyRewardManager::PhaseAt(r, 100, c.now), c.phase) << c.now;
    // Near the end of the 32-bit clock the window does not wrap round.
    r.nextStamp = INT32_MAX - 10;
    EXPECT_EQ(DailyRewardManager::PhaseAt(r, 86400, INT32_MAX), P::Claimable);
}

TEST_F(DailyRewardTest, TheMenusButtonsReachTheClaimAndTheExit) {
    record().nextStamp = kStart;
    HUDButtons::OpenDailyReward();
    // This pass enables the button, which the click below relies on.
    passAt(kStart + 1);
    ASSERT_TRUE(claimable());
    element("claimButton")->getComponent<platform::UiButton>()->click();
    ASSERT_TRUE(pump([] { return record().day == 1; }));
    EXPECT_FALSE(claimable()) << "no second press until the next window";
    EXPECT_EQ(text("statusText"), "dailyreward_startsin");
    element("exitButton")->getComponent<platform::UiButton>()->click();
    EXPECT_FALSE(HUD_Manager::instance->dailyRewardState);
    EXPECT_FALSE(daily()->panelOpen);
}
