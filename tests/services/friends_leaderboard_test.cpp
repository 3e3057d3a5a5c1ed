/*
 * Plays several game accounts against a real local server, first for friend requests and then for
 * leaderboards seeded with a thousand players. A player is a data folder: become ends the running
 * engine, points the game at that folder and signs in, so fm and dm belong to the player who
 * became last. Work moves forward only while frames runs the engine, and run and saved wait on it
 * before a result is checked. Checks read the server's stored records as well as the managers'
 * memory, since a friend change touches the records of two accounts. LeaderboardTest reuses this
 * setup and keeps a copy of what it seeded to work out the expected order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "economy/AchievementsManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/io/Paths.h"
#include "platform/net/AuthClient.h"
#include "platform/net/DatabaseSnapshot.h"
#include "platform/net/HttpClient.h"
#include "platform/net/RestClient.h"
#include "services/AutoSignIn.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "tests/support/BackendLauncher.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TestFolder.h"
#include "ui/HUD_Manager.h"

namespace tobrin {
// Lets a test run changeOtherSocial with a change function of its own, which is how a second
// writer can be slipped in between the read and the write.
struct FirebaseManagerFriendsPeer {
    static platform::Routine change(FirebaseManager& fm, std::string other,
                                    std::function<bool(platform::RestJson&)> f, bool* ok) {
        return fm.changeOtherSocial(std::move(other), std::move(f), ok);
    }
};
}  // namespace tobrin

using namespace tobrin;
using platform::GameObject;
using platform::HttpClient;
using platform::RestJson;
using Board = FirebaseManager::Leaderboard;
namespace fs = std::filesystem;

namespace {

using test_support::kLocalBackend;

// The game's managers against the real local server. Each player is a device of its own (a
// data folder with its own session); `become` starts the program as that player.
class FriendsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GoogleTest still calls TearDown after a skip here, so TearDown has to cope with an
        // engine that was not created.
        if (!fs::exists(kLocalBackend))
            GTEST_SKIP() << "the local backend is not built";
        test_support::captureLog();
        folder = freshTestFolder("tobrin-friends");
        fs::create_directories(folder / "server");
        // A cheap password hash: the tests' e-mail accounts need no strength.
        ASSERT_TRUE(server.start(test_support::localServer(folder / "server", 10)));
        // The url is asked for after the start, and it must be set before the first become, which
        // creates the managers that use it.
        FirebaseManager::settings().backendUrl = server.url();
    }
    void TearDown() override {
        // The engine goes first, so that the managers end while their server and their data folder
        // still exist.
        engine.reset();
        FirebaseManager::settings().backendUrl.clear();
        // This is static and outlives the fixture, so it is put back for the next test.
        DataManager::backendKeepsGameRecord = false;
        server.stop();
        platform::Log::setCapture(false);
        platform::Log::clearCaptured();
        fs::remove_all(folder);
    }
    // Starts the program as `player` and signs in; returns the account's id.
    std::string become(const std::string& player) {
        // The old program must be gone before the data folder changes, or what its managers write
        // while ending would land in the next player's folder.
        engine.reset();
        fs::create_directories(folder / player);
        platform::Paths::setDataFolder((folder / player).string());
        engine = std::make_unique<platform::Engine>();
        engine->scenes().createScene("Persistent");
        auto* ach = GameObject::create("AchievementsManager")->addComponent<AchievementsManager>();
        ach->achievementsList = {{"Runner"}};
        fm = GameObject::create("FirebaseManager")->addComponent<FirebaseManager>();
        GameObject* go = GameObject::create("DataManager");
        // Added to an inactive object, the data manager does not wake yet. The default icon must
        // be in place before setActive(true) wakes it and it builds its record.
        go->setActive(false);
        dm = go->addComponent<DataManager>();
        dm->defaultData.activeIcon = "Avatar_Tobrin";
        go->setActive(true);
        auto* signIn = GameObject::create("Sign In")->addComponent<AutoSignIn>();
        // These are EXPECT and not ASSERT because a fatal assertion can only stand in a function
        // that returns void. A failed sign-in is therefore reported and the test goes on.
        EXPECT_TRUE(frames([&] { return signIn->done; }, 30));
        EXPECT_TRUE(signIn->signedIn);
        // Signing in may itself leave something to save. Waiting here lets each test start from a
        // record the server already holds.
        EXPECT_TRUE(frames([&] { return !dm->AnyUnsaved(); }));
        return fm->auth ? fm->auth->userId() : std::string();
    }
    // The condition is asked before the first frame, so one that already holds costs no frame, and
    // once more at the end, so one that came true in the last frame still counts. The short sleep
    // leaves time to the server's process.
    bool frames(const std::function<bool()>& done, double seconds = 10) {
        const double end = HttpClient::now() + seconds;
        while (!done() && HttpClient::now() < end) {
            engine->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Runs a routine of the backend manager to its end.
    void run(platform::Routine routine) {
        // The routine belongs to fm and advances with the engine's frames. A failed ASSERT leaves
        // just this helper, not the calling test, which goes on with its next line.
        auto handle = fm->startRoutine(std::move(routine));
        ASSERT_TRUE(frames([&] { return !handle.running(); }, 30));
    }
    void saved() {
        ASSERT_TRUE(frames([&] { return !dm->AnyUnsaved(); }));
    }
    // A list of a player's social record as the signed-in player reads it, "Null" left out.
    std::vector<std::string> list(const std::string& id, const std::string& name) {
        // Reads users/<id>/socialData/<name> from the server with the current player's sign-in, so
        // what is compared is the stored list and not the copy in dm.
        auto p = fm->data->rest().getJson(
            platform::DatabasePath().child("users").account(id).child("socialData").child(name));
        EXPECT_TRUE(frames([&] { return p.done(); }));
        std::vector<std::string> out;
        for (const std::string& v : FirebaseManager::ListTexts(p.value()))
            if (v != "Null")
                out.push_back(v);
        return out;
    }
    // An operator command of the local server.
    void command(const std::string& words) {
        // The words pass through the shell, so callers put JSON in single quotes, and a single
        // quote inside it would end the argument early. The command works on the data folder of
        // the running server.
        const std::string line = kLocalBackend + " --data-dir " + (folder / "server").string() +
                                 " " + words + " > /dev/null";
        // Cut to 80 characters because the seeding commands carry whole batches of players.
        ASSERT_EQ(std::system(line.c_str()), 0) << words.substr(0, 80);
    }
    bool logged(const std::string& text) const {
        return platform::Log::captured().find(text) != std::string::npos;
    }
    using Ids = std::vector<std::string>;

    fs::path folder;
    test_support::BackendLauncher server;
    std::unique_ptr<platform::Engine> engine;
    // Both point into the current engine and are set anew by each become; a copy kept across a
    // become points to a destroyed object.
    FirebaseManager* fm = nullptr;
    DataManager* dm = nullptr;
};

}  // namespace

TEST_F(FriendsTest, RequestAcceptAndUnfriendAcrossTwoDevices) {
    const std::string bob = become("bob");
    // Bob's name and distance are stored before he leaves, because ann's friends menu later shows
    // them from his record while his program is not running.
    dm->firebaseGameData.username = "BOB";
    dm->firebaseGameData.totalDistance = 321.7f;
    dm->Call_Firebase_Save_Game();
    saved();
    const std::string ann = become("ann");
    run(fm->AddFriend(bob));
    EXPECT_EQ(fm->lastFriendResult, FirebaseManager::FriendResult::Done);
    EXPECT_EQ(list(bob, "friendsPending"), Ids{ann});
    run(fm->AddFriend(bob));
    EXPECT_EQ(list(bob, "friendsPending"), Ids{ann}) << "one request however often it is sent";

    // Bob's folder still holds his session, so this is the same account as before and the id kept
    // in bob stays valid.
    become("bob");
    run(dm->Call_Firebase_Load_Social());
    ASSERT_EQ(FirebaseManager::FriendIds(dm->firebaseSocialData.friendsPending), Ids{ann});
    // Accepting changes two records: ann's on the server, then bob's own, which goes out as a
    // normal save. That is why saved() comes before the lists are read.
    run(fm->AcceptFriend(ann));
    EXPECT_EQ(fm->lastFriendResult, FirebaseManager::FriendResult::Done);
    saved();
    EXPECT_EQ(list(ann, "friendsAdded"), Ids{bob});
    EXPECT_EQ(list(bob, "friendsAdded"), Ids{ann});
    EXPECT_EQ(list(bob, "friendsPending"), Ids{});

    become("ann");
    // The friends menu of an e-mail account lists the friend from his record.
    auto linked = fm->auth->linkWithEmail("ann@example.com", "secret1");
    ASSERT_TRUE(frames([&] { return linked.done(); }));
    ASSERT_TRUE(linked.succeeded()) << linked.error();
    auto* hud = GameObject::create("HUD")->addComponent<HUD_Manager>();
    // The list routine is the HUD's own, so it is started there and awaited by hand; run() would
    // start it on fm.
    auto listed = hud->startRoutine(hud->LoadFriendsList());
    ASSERT_TRUE(frames([&] { return !listed.running(); }));
    ASSERT_EQ(hud->friendRows.size(), 1u);
    EXPECT_EQ(hud->friendRows[0].id, bob);
    EXPECT_TRUE(hud->friendRows[0].isFriend);
    EXPECT_EQ(hud->friendRows[0].username, "BOB");
    // The distance 321.7 is cut to 321, not rounded, and filled up to four digits.
    EXPECT_EQ(hud->friendRows[0].score, "0321");
    EXPECT_TRUE(hud->friendRows[0].ready);
    EXPECT_TRUE(hud->friendsScrollShown);
    EXPECT_FALSE(hud->friendsAnonymousShown);
    run(fm->UnFriend(bob));
    saved();
    EXPECT_EQ(list(ann, "friendsAdded"), Ids{});
    EXPECT_EQ(list(bob, "friendsAdded"), Ids{});
    // Nobody calls LoadFriendsList again here. The HUD has to notice the change by itself, and the
    // empty list must come from a finished load, hence the check that the scroll is shown.
    ASSERT_TRUE(frames([&] { return hud->friendRows.empty() && hud->friendsScrollShown; }))
        << "the list is loaded again after the change";
}

TEST_F(FriendsTest, ARevokedAndADeniedRequestLeaveNoTrace) {
    // Bob signs in once just so that his account exists; ann then acts while he is away.
    const std::string bob = become("bob");
    const std::string ann = become("ann");
    run(fm->AddFriend(bob));
    run(fm->Revoke(bob));
    EXPECT_EQ(fm->lastFriendResult, FirebaseManager::FriendResult::Done);
    EXPECT_EQ(list(bob, "friendsPending"), Ids{});
    // Asked a second time, because the revoked request is gone and the denial below needs one to
    // work on.
    run(fm->AddFriend(bob));

    become("bob");
    run(dm->Call_Firebase_Load_Social());
    run(fm->DenyFriend(ann));
    saved();
    EXPECT_EQ(list(bob, "friendsPending"), Ids{});
    EXPECT_EQ(list(bob, "friendsAdded"), Ids{});
    EXPECT_EQ(list(ann, "friendsAdded"), Ids{});
    // Accepting a request that was denied is refused by the server: nothing changes here.
    run(fm->AcceptFriend(ann));
    EXPECT_EQ(fm->lastFriendResult, FirebaseManager::FriendResult::Failed);
    // The refusal has to leave both sides alone: ann's stored list and, in the next check, bob's
    // record in memory.
    EXPECT_EQ(list(ann, "friendsAdded"), Ids{});
    EXPECT_EQ(FirebaseManager::FriendIds(dm->firebaseSocialData.friendsAdded), Ids{});
}

TEST_F(FriendsTest, AVerifiedAccountTakesNoRequestFromAnUnverifiedOne) {
    const std::string star = become("star");
    // Puts star on the server's vip list. The leading "Null" is the same filler entry that the
    // friend lists carry and list() drops.
    command("set serverData/vip '[\"Null\",\"" + star + "\"]'");
    become("fan");
    run(fm->AddFriend(star));
    // Refused is a result of its own, apart from the Failed that a rejected write gives. The empty
    // pending list shows that nothing reached star's record.
    EXPECT_EQ(fm->lastFriendResult, FirebaseManager::FriendResult::Refused);
    EXPECT_EQ(list(star, "friendsPending"), Ids{});
}

TEST_F(FriendsTest, AWriteInBetweenIsKeptAndTheChangeIsMadeAgainOverIt) {
    const std::string cat = become("cat");
    const std::string bob = become("bob");
    const std::string ann = become("ann");
    // Cat's request lands between ann's read of bob's record and ann's write.
    platform::HttpClient catHttp;
    // Cat's second client works on a copy of the session file, so cat's own data folder stays as
    // the game left it.
    fs::copy_file(folder / "cat" / "session.json", folder / "cat-copy.json");
    platform::AuthClient catAuth(catHttp, platform::AuthEndpoints::under(server.url(), "local"),
                                 (folder / "cat-copy.json").string());
    platform::RestClient catRest(catHttp, server.url(), &catAuth);
    // The engine's frames do not drive this client, so it is polled here. The loop blocks inside
    // ann's change function, which means cat's write is finished before ann's routine can go on.
    auto settle = [&](const auto& p) {
        const double end = HttpClient::now() + 10;
        while (!p.done() && HttpClient::now() < end) {
            catHttp.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return p.succeeded();
    };
    ASSERT_TRUE(settle(catAuth.restoreSession()));
    const auto path = platform::DatabasePath().child("users").account(bob).child("socialData");
    int calls = 0;
    bool ok = false;
    // Traced: the first call gets bob's record without cat, cat then stores [cat], and ann's write
    // no longer matches the record it was based on. The record is read again, the second call gets
    // [cat] and adds ann, and both ids end up stored.
    run(FirebaseManagerFriendsPeer::change(
        *fm, bob,
        [&](RestJson& social) {
            if (++calls == 1) {
                auto read = catRest.getTagged(path);
                EXPECT_TRUE(settle(read));
                RestJson theirs = read.value().value;
                theirs["friendsPending"] = RestJson::array({cat});
                // Cat writes under the tag just read, which still matches as ann has not written
                // yet. It is this write that makes ann's own tag stale.
                EXPECT_TRUE(settle(catRest.putIfMatch(path, theirs, read.value().etag)));
            }
            // The list is built from the record passed in on this call, not from one remembered
            // from the first, or the second round would drop cat's request.
            RestJson list = social.value("friendsPending", RestJson::array());
            list.push_back(ann);
            social["friendsPending"] = list;
            return true;
        },
        &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(calls, 2) << "made again over what the other writer stored";
    Ids pending = list(bob, "friendsPending");
    // Sorted on both sides, since the test asks who is in the list and not in which order they
    // came.
    std::sort(pending.begin(), pending.end());
    Ids want = {ann, cat};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(pending, want);
}

TEST_F(FriendsTest, ForgedIdsInAFriendsListReachNoOtherPath) {
    // Of these, just the id made of letters, digits, underscore and hyphen stays. The filler, the
    // empty text and whatever holds a slash, a dot or a percent sign are dropped, as they could
    // change a database path.
    EXPECT_EQ(
        FirebaseManager::FriendIds({"Null", "", "ab_C-9", "../serverData", "a/b", "x.y", "%2e%2e"}),
        Ids{"ab_C-9"});
    const std::string bob = become("bob");
    const std::string ann = become("ann");
    // Cleared so that the message looked for at the end comes from the forged ids and not from the
    // sign-ins.
    platform::Log::clearCaptured();
    // Nothing is read or written for an id that is not an account.
    for (const std::string& forged : {"../" + bob, bob + "/../" + ann, std::string("..")}) {
        run(fm->AcceptFriend(forged));
        EXPECT_EQ(fm->lastFriendResult, FirebaseManager::FriendResult::Failed) << forged;
        run(fm->UnFriend(forged));
    }
    EXPECT_EQ(list(bob, "friendsAdded"), Ids{});
    EXPECT_EQ(list(ann, "friendsAdded"), Ids{});
    // The friends leaderboard skips them and ranks the real friend and the player.
    dm->firebaseSocialData.friendsAdded = {"Null", "../serverData", bob, "a/../b"};
    dm->Call_Firebase_Save_Social();
    saved();
    run(fm->LoadLeaderboardUsers(Board::Normal_Friends, 10));
    // Two rows are left of the four entries and the player: bob and ann herself.
    ASSERT_EQ(fm->allRegisteredUsers.size(), 2u);
    EXPECT_TRUE(logged("not an account id"));
}

// The global leaderboards over 1,000 seeded players, with ties, players out of range and
// anonymous players, and the signed-in player's own anonymous row.
class LeaderboardTest : public FriendsTest {
protected:
    // The test's own copy of a seeded player, from which the expected order is computed without
    // asking the server.
    struct Seeded {
        std::string id;
        double distance;
        int32_t weekly, gems;
        bool named;
    };
    // Padded to four digits so that the order of the keys is the order of the numbers. The buffer
    // holds "seed", the longest int and the closing zero: 4 + 11 + 1 = 16.
    static std::string idOf(int i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "seed%04d", i);
        return buf;
    }
    void seed() {
        for (int i = 0; i < 1000; ++i) {
            // Distances repeat every 240 players, which makes the ties, while gems are unique.
            // Player 245 gets distance 1 + 5 = 6, weekly score 1 + 1715 % 50 = 16 and 245 gems.
            // Players 21, 121 and so on have no name.
            Seeded s{idOf(i), double(1 + i % 240), 1 + (i * 7) % 50, i, i % 100 != 21};
            if (i % 100 == 7)
                s.distance = 0;  // never listed
            if (i % 100 == 13)
                s.distance = 250000;  // above the top of the board
            players.push_back(s);
        }
        // Sent in four batches, because each one travels as a single shell argument and the length
        // of that is limited.
        for (size_t from = 0; from < players.size(); from += 250) {
            RestJson batch = RestJson::object();
            for (size_t i = from; i < std::min(players.size(), from + 250); ++i) {
                const Seeded& s = players[i];
                batch[s.id + "/gameData"] = {{"username", s.named ? "P" + s.id : ""},
                                             {"totalDistance", s.distance},
                                             {"weeklyRunScore", s.weekly},
                                             {"totalGems", s.gems},
                                             {"activeIcon", ""}};
            }
            command("update users '" + batch.dump() + "'");
        }
    }
    // Every page of a global leaderboard, from the top until a page brings nothing new.
    void loadAll(Board board, int32_t extensions) {
        // The list and the cursor are reset together: pages add to allRegisteredUsers and go down
        // from the lowest score reached, so a leftover of either would spoil the next board.
        fm->ClearLeaderboard();
        fm->SetLowestScore(FirebaseManager::kTopScore, "");
        // A bound against an endless loop. The smallest pages used here, with 3 extensions, need a
        // little over 320 rounds for the 971 listed players.
        for (int page = 0; page < 1000; ++page) {
            const size_t before = fm->allRegisteredUsers.size();
            run(fm->LoadLeaderboardUsers(board, extensions));
            if (fm->allRegisteredUsers.size() == before)
                return;
        }
        ADD_FAILURE() << "the pages never ended";
    }
    std::vector<Seeded> players;
};

TEST_F(LeaderboardTest, PagesOverAThousandPlayersListEveryoneOnceInOrder) {
    const std::string me = become("me");
    // Lies between 239 and 240, so the player's own row has one exact place and ties with nobody.
    dm->firebaseGameData.totalDistance = 239.5f;
    dm->firebaseGameData.weeklyRunScore = 0;
    dm->Call_Firebase_Save_Game();
    saved();
    seed();
    // Expected: ascending score, ties in key order, as the database orders them.
    std::vector<std::pair<double, std::string>> want;
    // Leaves out 30 of the 1000: ten without a name, ten at distance 0 and ten above the top. The
    // player has no name either but is added below, as one's own row is listed.
    for (const Seeded& s : players)
        if (s.named && s.distance >= 1 && s.distance <= FirebaseManager::kTopScore)
            want.push_back({s.distance, s.id});
    want.push_back({239.5, me});
    std::sort(want.begin(), want.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return platform::DatabaseSnapshot::compareKeys(a.second, b.second) < 0;
    });
    Ids wantIds;
    for (const auto& w : want)
        wantIds.push_back(w.second);

    // Four or five players share most scores, so pages of 3 must break inside a tie. The cursor
    // then needs the last key besides the score, or players would be skipped or listed twice.
    for (int32_t extensions : {25, 3}) {
        loadAll(Board::Normal_Global, extensions);
        Ids got;
        for (const RegisteredUser& u : fm->allRegisteredUsers)
            got.push_back(u.id);
        EXPECT_EQ(got, wantIds) << "pages of " << extensions;
    }

    // The weekly board and the gems board rank by their own fields.
    loadAll(Board::Weekly_Global, 40);
    ASSERT_FALSE(fm->allRegisteredUsers.empty());
    EXPECT_EQ(fm->allRegisteredUsers.back().weeklyRunScore, "50");
    EXPECT_EQ(std::count_if(fm->allRegisteredUsers.begin(), fm->allRegisteredUsers.end(),
                            [&](const RegisteredUser& u) { return u.id == me; }),
              0)
        << "a weekly score of 0 is not listed";
    // With this flag set, the same Normal_Global board ranks by totalGems.
    fm->gemsLeaderboard = true;
    fm->ClearLeaderboard();
    fm->SetLowestScore(FirebaseManager::kTopScore, "");
    run(fm->LoadLeaderboardUsers(Board::Normal_Global, 4));
    // A first page holds one row more than the extensions asked for: 4 give 5. The list ascends,
    // so the best player, with 999 gems, is last.
    ASSERT_EQ(fm->allRegisteredUsers.size(), 5u);
    EXPECT_EQ(fm->allRegisteredUsers.back().id, idOf(999));
    fm->gemsLeaderboard = false;

    // The operator's new week clears the weekly board.
    command("new-week 4242");
    loadAll(Board::Weekly_Global, 40);
    EXPECT_TRUE(fm->allRegisteredUsers.empty());
}

TEST_F(LeaderboardTest, TheMenuShowsRanksTrophiesAndTheOwnRowAndPagesWhenPulled) {
    const std::string me = become("me");
    dm->firebaseGameData.totalDistance = 239.5f;
    dm->Call_Firebase_Save_Game();
    saved();
    seed();
    // Gives a first page of 10 rows; the pull further down then adds 9.
    fm->leaderboardExtensions = 9;
    auto* hud = GameObject::create("HUD")->addComponent<HUD_Manager>();
    hud->CallGetLeaderboard(true, Board::Normal_Global);
    ASSERT_TRUE(frames([&] { return !fm->loadingLeaderboard && !hud->leaderboardRows.empty(); }));
    // The menu turns the ascending list round: its row 0 is the best player, while
    // allRegisteredUsers has the best one last.
    ASSERT_EQ(hud->leaderboardRows.size(), 10u);
    const auto& rows = hud->leaderboardRows;
    EXPECT_EQ(rows[0].rank, "1");
    EXPECT_EQ(rows[0].trophy, "Trophy 1");
    EXPECT_EQ(rows[2].trophy, "Trophy 3");
    EXPECT_EQ(rows[3].trophy, "");
    EXPECT_EQ(rows[0].score, "240");
    // Four players share 240; the player's own anonymous row comes next.
    EXPECT_EQ(rows[4].id, me);
    EXPECT_TRUE(rows[4].you);
    EXPECT_EQ(rows[4].username, "*account_anonymous*");
    EXPECT_EQ(rows[4].score, "239");
    // Panels alternate from the bottom up: row 9 is light, row 8 dark, and row 4, five steps above
    // the lowest, is dark again, here in the variant for the player's own row.
    EXPECT_EQ(rows[4].panel, hud->leaderboardPlayerDarkYou) << "the sixth from the bottom";
    EXPECT_EQ(rows[9].panel, hud->leaderboardPlayerLight) << "the lowest row is light";
    EXPECT_EQ(rows[8].panel, hud->leaderboardPlayerDark);
    EXPECT_EQ(rows[0].avatar, "Avatar_Tobrin") << "no avatar: the default one";
    EXPECT_TRUE(hud->morePlayersShown);

    // Scrolled up, then pulled past the bottom: the next page joins under the first.
    hud->leaderboardScrollValue = 0.5f;
    hud->LeaderboardControl();
    hud->leaderboardScrollValue = -1;
    hud->LeaderboardControl();
    ASSERT_TRUE(
        frames([&] { return !fm->loadingLeaderboard && hud->leaderboardRows.size() > 10; }));
    // 10 + 9 rows. The ranks must run on across the seam, and the last row of the first page must
    // not come back as the first of the second.
    ASSERT_EQ(hud->leaderboardRows.size(), 19u);
    for (size_t i = 0; i < hud->leaderboardRows.size(); ++i)
        EXPECT_EQ(hud->leaderboardRows[i].rank, std::to_string(i + 1));
    EXPECT_NE(hud->leaderboardRows[9].id, hud->leaderboardRows[10].id);
}

TEST_F(LeaderboardTest, FriendsRankingKeepsListOrderOnTiesWithThePlayerLast) {
    become("me");
    seed();
    // seed0005 and seed0245 share a score of 6; seed0004 has 5.
    dm->firebaseGameData.totalDistance = 6;
    // Seed 245 is listed after seed 5 on purpose: their tie must be settled by this order. Seed 4,
    // with a lower score, stands between them to show that the score still comes first.
    dm->firebaseSocialData.friendsAdded = {"Null", idOf(5), idOf(4), idOf(245)};
    dm->Call_Firebase_Save_Social();
    dm->Call_Firebase_Save_Game();
    saved();
    run(fm->LoadLeaderboardUsers(Board::Normal_Friends, 10));
    Ids got;
    for (const RegisteredUser& u : fm->allRegisteredUsers)
        got.push_back(u.id);
    // Read from the end, which is the top: seed 5 and seed 245 in list order, then the player with
    // the same 6, then seed 4 with 5.
    EXPECT_EQ(got, (Ids{idOf(4), fm->auth->userId(), idOf(245), idOf(5)}));
}

TEST_F(LeaderboardTest, ANewWeekIsNotUndoneByTheNextSaveOfAPlayerWhoStayedSignedIn) {
    const std::string me = become("me");
    dm->firebaseGameData.weeklyRunScore = 500;
    dm->Call_Firebase_Save_Game();
    saved();
    command("new-week 77");
    // Changes something other than the weekly score, while the record in memory still holds the
    // old 500. Saving that record as it stands would bring 500 back.
    dm->firebaseGameData.totalCoins += 5;  // the next run's coins
    dm->Call_Firebase_Save_Game();
    saved();
    auto p = fm->data->rest().getJson(
        platform::DatabasePath().child("users").account(me).childPath("gameData/weeklyRunScore"));
    ASSERT_TRUE(frames([&] { return p.done(); }));
    // The stored score must stay at the 0 the new week gave it, and the next check wants the
    // program to have taken over that 0 as well.
    EXPECT_EQ(p.value(), 0);
    EXPECT_EQ(dm->firebaseGameData.weeklyRunScore, 0);
}

// The text is cut at a comma or a dot and not rounded, so 1234.9 shows 1234. Empty text, text
// without a number and a number too large to show all give 0.
TEST(LeaderboardScore, ShownAsAWholeNumber) {
    struct Case {
        const char* text;
        const char* shown;
    };
    for (const Case& c : std::vector<Case>{{"1234,56", "1234"},
                                           {"1234.9", "1234"},
                                           {"0", "0"},
                                           {"", "0"},
                                           {"abc", "0"},
                                           {"1e300", "0"}})
        EXPECT_EQ(HUD_Manager::WholeScore(c.text), c.shown) << c.text;
}
