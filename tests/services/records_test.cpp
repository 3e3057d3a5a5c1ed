/*
 * Pins down how the saved records are written, read, copied and added up. The stored form is
 * compared as exact text, so a renamed, moved or retyped field shows up at once. Reading is
 * checked to be forgiving about single keys but strict about the text as a whole. The remaining
 * tests cover the running totals, copying one record into another, the form of the social lists
 * sent to the backend, and the leaderboard row built from a game record.
 */
#include <gtest/gtest.h>

#include "services/DailyRewardData.h"
#include "services/LocalData.h"
#include "services/RegisteredUser.h"
#include "services/SocialData.h"
#include "services/UserData.h"

using namespace tobrin;

// Key order and number form are part of the stored text: counters print as 0 while float fields
// print as 0.0, even when empty. Adding a field to a record means extending the text here.
TEST(Records, NewGameRecordStoredForm) {
    const std::string expected =
        R"({"username":"","email":"","platform":"","stats":{"gamesPlayed":0,"timesJumped":0,"timesDashed":0,)"
        R"("totalDistance":0.0,"totalPlayTime":0.0,"coinsPicked":0,"gemsPicked":0,"powerUpPicks":0,"buffsPicked":0,)"
        R"("dashKills":0,"bounceKills":0,"contactKills":0,"tRexKills":0,"samuraiDogKills":0,"rocketDogKills":0,)"
        R"("dancingCoffinKills":0,"hordeDeaths":0,"fallDeaths":0,"minesExploded":0,"videoAdsSeen":0},)"
        R"("totalCoins":0,"totalGems":0,"totalDistance":0.0,"weeklyRunScore":0.0,"skinList":[],"activeSkin":"Tobrin",)"
        R"("iconList":[],"activeIcon":"","hatList":[],"activeHat":"","friendList":[],"activeFriend":"","achievements":[]})";
    EXPECT_EQ(UserData().toJson().dump(), expected);
    EXPECT_EQ(
        LocalData().toJson().dump(),
        R"({"userEmail":"","userPassword":"","musicOn":true,"sfxOn":true,"voicesOn":true,"language":"",)"
        R"("qualitySettings":0,"playTutorial":false,"postProcessing":false,"controlsType":0,"controlsSide":0,)"
        R"("jumpKey":"","dashKey":""})");
    EXPECT_EQ(
        DailyRewardData().toJson().dump(),
        R"({"day":0,"nextStamp":0,"videoMinTimeStamp":0,"gemsTaken":0,"gemsTakenTimeStampReset":0})");
}

// The values are picked to be awkward: a non-ASCII name, a negative amount, the largest 32-bit
// integer, a duplicate skin and floats such as 0.1f that have no exact binary form. The floats
// must come back equal, not just close.
TEST(Records, RoundTripKeepsEveryValueAndFloatsExactly) {
    UserData u;
    u.username = "Zé_Runner";
    u.email = "A@B.COM";
    u.totalCoins = -5;
    u.totalGems = 2147483647;
    u.totalDistance = 1234.5678f;
    u.weeklyRunScore = 0.1f;
    u.stats.totalPlayTime = 3.14159274f;
    u.stats.dashKills = 9;
    u.skinList = {"Tobrin", "Punk", "Punk"};
    u.achievements = {0, 3, -1};
    UserData back;
    ASSERT_TRUE(records::parse(back, u.toJson().dump()));
    EXPECT_EQ(back.toJson(), u.toJson());
    EXPECT_EQ(back.totalDistance, 1234.5678f);
    EXPECT_EQ(back.weeklyRunScore, 0.1f);
    EXPECT_EQ(back.stats.totalPlayTime, 3.14159274f);
}

// A value of the wrong type is skipped on its own and the rest of the record is still read. In the
// achievements, 1 and 2.0 are whole numbers and give {1, 2}, while "x" and 2.5 are dropped. The
// text "Punk" is not a list, so the skins stay empty.
TEST(Records, ReadingKeepsDefaultsForMissingOrUnreadableKeysAndIgnoresUnknownOnes) {
    UserData u;
    ASSERT_TRUE(
        records::parse(u, R"({"totalCoins": 40, "mystery": 1, "totalGems": "lots", "activeSkin": 7,
                                      "stats": {"timesJumped": 3}, "achievements": [1, "x", 2.0, 2.5],
                                      "totalDistance": 12, "skinList": "Punk"})"));
    EXPECT_EQ(u.totalCoins, 40);
    EXPECT_EQ(u.totalGems, 0);
    EXPECT_EQ(u.activeSkin, "Tobrin");
    EXPECT_EQ(u.stats.timesJumped, 3);
    EXPECT_EQ(u.achievements, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(u.totalDistance, 12.0f);
    EXPECT_TRUE(u.skinList.empty());
    // Text that is not a JSON object, or not JSON at all, makes parse return false and leaves the
    // record as it was, so the 7 survives both attempts.
    UserData untouched;
    untouched.totalCoins = 7;
    EXPECT_FALSE(records::parse(untouched, "[1, 2]"));
    EXPECT_FALSE(records::parse(untouched, "{ broken"));
    EXPECT_EQ(untouched.totalCoins, 7);
    LocalData l;
    ASSERT_TRUE(records::parse(l, R"({"qualitySettings": 99999999999, "musicOn": false})"));
    EXPECT_EQ(l.qualitySettings, 0) << "out of range for 32 bits: keep the default";
    EXPECT_FALSE(l.musicOn);
}

TEST(Records, StatsAddKeepsFloatsAsFloats) {
    // All fractions here are sums of powers of two, so the float additions are exact and can be
    // compared with plain equality: 1000.25 + 0.5 = 1000.75.
    Stats life, run;
    life.totalDistance = 1000.25f;
    life.totalPlayTime = 59.5f;
    life.gamesPlayed = 4;
    run.totalDistance = 0.5f;
    run.totalPlayTime = 0.25f;
    run.gamesPlayed = 1;
    run.videoAdsSeen = 2;
    life.Add(run);
    EXPECT_EQ(life.totalDistance, 1000.75f);
    EXPECT_EQ(life.totalPlayTime, 59.75f);
    EXPECT_EQ(life.gamesPlayed, 5);
    EXPECT_EQ(life.videoAdsSeen, 2);
}

TEST(Records, UserDataSetKeepsItsOwnStatsObjectAndCopiesTheLists) {
    UserData live, incoming;
    // The reference is taken before Set, which must write into the existing stats, so that code
    // already holding them sees the new values.
    Stats& held = live.stats;
    incoming.stats.timesJumped = 12;
    incoming.skinList = {"Punk"};
    incoming.totalCoins = 300;
    live.Set(incoming);
    EXPECT_EQ(held.timesJumped, 12);
    EXPECT_EQ(&held, &live.stats);
    EXPECT_EQ(live.totalCoins, 300);
    live.skinList.push_back("Knight");
    EXPECT_EQ(incoming.skinList, (std::vector<std::string>{"Punk"}))
        << "the template is not changed through the copy";
}

TEST(Records, EmptySocialListsAreSavedAsNull) {
    // An empty list is sent as ["Null"], and the placeholder disappears once there is a real
    // entry. The plain toJson form keeps the list empty.
    SocialData s;
    EXPECT_EQ(s.toBackendJson().dump(),
              R"({"friendsAdded":["Null"],"friendsPending":["Null"],"lastOnlineTimeStamp":0})");
    s.friendsAdded = {"uid1"};
    EXPECT_EQ(s.toBackendJson()["friendsAdded"], records::Json::array({"uid1"}));
    EXPECT_TRUE(s.toJson()["friendsPending"].empty()) << "only the backend form is filled";
}

// Scores are stored in the row as text without padding: 1523.5 gives "1523.5" and 0 gives "0". The
// third argument of Set is the icon used when the record has none.
TEST(Records, LeaderboardRowFromAGameRecord) {
    UserData u;
    u.username = "tob";
    u.email = "T@X.IO";
    u.totalDistance = 1523.5f;
    u.weeklyRunScore = 0;
    u.totalGems = 42;
    RegisteredUser row;
    row.vip = true;
    row.Set(u, "uid-9", "Avatar_Default");
    EXPECT_EQ(row.id, "uid-9");
    EXPECT_EQ(row.normalScore, "1523.5");
    EXPECT_EQ(row.weeklyRunScore, "0");
    EXPECT_EQ(row.totalGems, "42");
    EXPECT_EQ(row.icon, "Avatar_Default") << "an empty avatar becomes the default one";
    EXPECT_TRUE(row.vip) << "vip is left as it was";
    u.activeIcon = "Skull";
    row.Set(u, "uid-9", "Avatar_Default");
    EXPECT_EQ(row.icon, "Skull");
}
