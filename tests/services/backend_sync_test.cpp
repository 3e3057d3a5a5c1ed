/*
 * Checks how DataManager keeps a player's records in step with the database when the server is
 * down, stays silent, is written to by another client or when the program quits in between. A test
 * changes a record in memory, requests a save, pumps frames until AnyUnsaved() is false and then
 * reads the stored document through a separate client. Signing in and loading come first, because
 * a save is refused while the game record is not loaded. Several tests also wait on log texts, so
 * these are matched exactly as the managers write them.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "economy/AchievementsManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/io/Paths.h"
#include "platform/net/AuthClient.h"
#include "platform/net/HttpClient.h"
#include "platform/net/RestClient.h"
#include "services/AutoSignIn.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "tests/support/BackendLauncher.h"
#include "tests/support/LocalServer.h"
#include "tests/support/OtherClient.h"
#include "tests/support/TestFolder.h"

using namespace tobrin;
using platform::GameObject;
using platform::HttpClient;
namespace fs = std::filesystem;

namespace {

using test_support::kLocalBackend;

using test_support::OtherClient;

// The game's long-lived managers against the real local server, which the tests stop and
// start again on the same port (its data stays).
class BackendSyncTest : public ::testing::Test {
protected:
    // The server has to be up before its port and URL can be read, and the URL is set before the
    // managers are created. If the backend is not built, the body is skipped but TearDown still
    // runs.
    void SetUp() override {
        if (!fs::exists(kLocalBackend))
            GTEST_SKIP() << "the local backend is not built";
        test_support::captureLog();
        folder = freshTestFolder("tobrin-sync");
        fs::create_directories(folder / "server");
        fs::create_directories(folder / "player");
        platform::Paths::setDataFolder((folder / "player").string());
        ASSERT_TRUE(startServer());
        port = server.port();
        FirebaseManager::settings().backendUrl = server.url();
        startGame();
    }
    void TearDown() override {
        // The engine goes before the server and the folder, so no manager is still working when
        // its server stops or its files are removed.
        engine.reset();
        FirebaseManager::settings().backendUrl.clear();
        DataManager::backendKeepsGameRecord = false;
        server.stop();
        platform::Log::setCapture(false);
        platform::Log::clearCaptured();
        fs::remove_all(folder);
    }
    // On the first call port is still 0 and no port is asked for. Later calls ask for the
    // remembered one, so the URL given to the managers stays valid over a restart.
    bool startServer() {
        test_support::BackendLauncher::Options o = test_support::localServer(folder / "server");
        if (port)
            o.extraArgs = {"--port", std::to_string(port)};
        return server.start(o);
    }
    // The program starts: the managers wake and read the files.
    void startGame() {
        // Can be called again after engine.reset() to play a second run of the program on the same
        // files. It gives fm and dm new values, since the old components went with the old engine.
        engine = std::make_unique<platform::Engine>();
        engine->scenes().createScene("Persistent");
        auto* ach = GameObject::create("AchievementsManager")->addComponent<AchievementsManager>();
        ach->achievementsList = {{"Runner"}, {"One Of Us"}, {"Collector"}};
        fm = GameObject::create("FirebaseManager")->addComponent<FirebaseManager>();
        GameObject* go = GameObject::create("DataManager");
        // Inactive while the component is added, so the default icon is in place when the object
        // is activated.
        go->setActive(false);
        dm = go->addComponent<DataManager>();
        dm->defaultData.activeIcon = "Avatar_Tobrin";
        go->setActive(true);
    }
    // Frames until `done` holds, for at most `seconds` of real time.
    bool frames(const std::function<bool()>& done, double seconds = 10) {
        // Real time is used, so the limit also works while the game clock is paused. With a
        // condition that is false throughout, as in several tests, this becomes a fixed wait that
        // gives an unwanted write time to show itself.
        const double end = HttpClient::now() + seconds;
        while (!done() && HttpClient::now() < end) {
            engine->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Fills uid, which onServer() needs for its paths, and returns once the first saves are
    // through, so that later waits and log checks concern only the test's own changes.
    void signInAndLoad() {
        auto* signIn = GameObject::create("Sign In")->addComponent<AutoSignIn>();
        ASSERT_TRUE(frames([&] { return signIn->done; }, 30));
        ASSERT_TRUE(signIn->signedIn);
        ASSERT_TRUE(dm->GameRecordLoaded());
        uid = fm->auth->userId();
        ASSERT_TRUE(frames([&] { return !dm->AnyUnsaved(); })) << "the first documents";
    }
    bool logged(const std::string& text) const {
        return platform::Log::captured().find(text) != std::string::npos;
    }
    // The search moves on by one character after a hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    int timesLogged(const std::string& text) const {
        int n = 0;
        const std::string& all = platform::Log::captured();
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++n;
        return n;
    }
    // The document as the player's account reads it, from a copy of the game's session.
    platform::TaggedJson onServer(const std::string& doc) {
        // The second client works on a copy, so whatever it does with its session file cannot
        // disturb the one the game is using. The copy is overwritten on each call and so follows
        // the current session. The server must be running, and the read has the player's own
        // rights.
        const fs::path copy = folder / "session-copy.json";
        fs::copy_file(folder / "player" / "session.json", copy,
                      fs::copy_options::overwrite_existing);
        HttpClient http;
        platform::AuthClient auth(http, platform::AuthEndpoints::under(server.url(), "local"),
                                  copy.string());
        platform::RestClient rest(http, server.url(), &auth);
        auto restored = auth.restoreSession();
        settle(http, restored);
        EXPECT_TRUE(restored.succeeded()) << restored.error();
        auto read = rest.getTagged(platform::DatabasePath::parse("users/" + uid + "/" + doc));
        settle(http, read);
        EXPECT_TRUE(read.succeeded()) << read.error();
        return read.value();
    }
    // Polls by hand, since this client belongs to no engine. It returns without a word after ten
    // seconds, so callers check the outcome themselves.
    template <class P>
    static void settle(HttpClient& http, const P& p) {
        const double end = HttpClient::now() + 10;
        while (!p.done() && HttpClient::now() < end) {
            http.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    fs::path folder;
    test_support::BackendLauncher server;
    // Stays 0 until the first start and then keeps the server's port for the rest of the test.
    int port = 0;
    std::unique_ptr<platform::Engine> engine;
    FirebaseManager* fm = nullptr;
    DataManager* dm = nullptr;
    std::string uid;
};

}  // namespace

TEST_F(BackendSyncTest, ANewAccountGetsItsThreeDocumentsAndOneFramesRequestsMakeOneWrite) {
    signInAndLoad();
    EXPECT_TRUE(DataManager::backendKeepsGameRecord);
    const auto game = onServer("gameData").value;
    // One entry for each of the three achievements set up in startGame().
    EXPECT_EQ(game["achievements"].size(), 3u) << "the default record, repaired";
    EXPECT_EQ(game["skinList"], records::Json::parse(R"(["Tobrin"])"));
    EXPECT_EQ(
        onServer("socialData").value,
        records::Json::parse(
            R"({"friendsAdded":["Null"],"friendsPending":["Null"],"lastOnlineTimeStamp":0})"));
    EXPECT_TRUE(onServer("dailyRewardData").value.is_object());

    // Drops the messages of the sign-in's own saves, which would spoil the count below.
    platform::Log::clearCaptured();
    dm->firebaseGameData.totalCoins = 40;
    dm->Call_Firebase_Save_Game();
    // Two calls and the flag, all before one frame, must end in a single write. Counting the
    // success message proves it, as the stored value would be 40 after two writes as well.
    dm->saveGame = true;
    dm->Call_Firebase_Save_Game();
    engine->frame();
    ASSERT_TRUE(frames([&] { return !dm->AnyUnsaved(); }));
    EXPECT_EQ(timesLogged("SAVE   -   FIREBASE GAME DATA SUCCSESFUL"), 1);
    EXPECT_EQ(onServer("gameData").value["totalCoins"], 40);
}

TEST_F(BackendSyncTest, ASaveWhileTheServerIsDownLandsWhenItIsBackWithTheLaterChanges) {
    signInAndLoad();
    server.kill();
    platform::Log::clearCaptured();
    dm->firebaseGameData.totalCoins = 100;
    dm->Call_Firebase_Save_Game();
    // Waiting for the error makes sure that the first attempt has failed before the gems change.
    // The 9 can then only arrive if the repeated attempt sends the record as it is in memory at
    // that time, not as it was when the save was requested.
    ASSERT_TRUE(frames([&] { return logged("SAVE   -   FIREBASE GAME DATA ERROR"); }));
    EXPECT_FALSE(logged("SAVE   -   FIREBASE GAME DATA SUCCSESFUL")) << "no answer, no success";
    EXPECT_TRUE(logged("(sent again in 1 s)"));
    EXPECT_TRUE(dm->Unsaved(DataManager::Document::Game));
    dm->firebaseGameData.totalGems = 9;  // changed after the failure, no new request

    ASSERT_TRUE(startServer());
    // The limit is longer than usual because the wait includes the delay before the save is sent
    // again.
    ASSERT_TRUE(frames([&] { return !dm->AnyUnsaved(); }, 15));
    EXPECT_TRUE(logged("SAVE   -   FIREBASE GAME DATA SUCCSESFUL"));
    const auto game = onServer("gameData").value;
    EXPECT_EQ(game["totalCoins"], 100);
    EXPECT_EQ(game["totalGems"], 9);
}

TEST_F(BackendSyncTest, TheCloudRecordSurvivesAFailedLoad) {
    signInAndLoad();
    dm->firebaseGameData.totalCoins = 500;
    dm->Call_Firebase_Save_Game();
    ASSERT_TRUE(frames([&] { return !dm->AnyUnsaved(); }));

    server.kill();
    // A value unlike both the stored 500 and the default 0, so the check below can tell a load, a
    // reset to defaults and an untouched record apart.
    dm->firebaseGameData.totalCoins = 7;  // whatever memory holds before the load
    auto load = dm->startRoutine(dm->Firebase_Load_Game(uid, &dm->firebaseGameData));
    ASSERT_TRUE(frames([&] { return !load.running(); }, 15));
    EXPECT_TRUE(dm->gameLoadFailed);
    EXPECT_FALSE(dm->GameRecordLoaded());
    EXPECT_EQ(dm->firebaseGameData.totalCoins, 7) << "a failed query is not a missing account";
    EXPECT_TRUE(logged("LOAD   -   FIREBASE GAME DATA ERROR *" + uid + "*"));
    EXPECT_TRUE(logged(DataManager::kLoadErrorKey));

    ASSERT_TRUE(startServer());
    // If this save were let through, it would replace the stored 500 with 0. It is refused because
    // the last load failed, and it is dropped instead of kept: AnyUnsaved() is false afterwards.
    dm->firebaseGameData.totalCoins = 0;
    dm->Call_Firebase_Save_Game();
    ASSERT_TRUE(frames([&] { return logged("the record was not loaded"); }));
    // There is no event to wait for when nothing should happen, so a short fixed time is given
    // before the database is read.
    frames([] { return false; }, 0.3);
    EXPECT_FALSE(dm->AnyUnsaved());
    EXPECT_EQ(onServer("gameData").value["totalCoins"], 500);
}

TEST_F(BackendSyncTest, TwoWritersOfTheSocialRecordKeepBothChanges) {
    signInAndLoad();
    // A friend asks while this device adds a friend of its own, from the same base.
    OtherClient friendClient(server.url());
    friendClient.signIn();
    const std::string friendId = friendClient.auth.userId();
    auto own = friendClient.rest.put(
        platform::DatabasePath().child("users").account(friendId).child("gameData"),
        {{"username", "FRIEND"}});
    friendClient.settle(own);
    // The tag read with the document goes back with the write, which the server accepts only if
    // the document is unchanged since. Status 200 therefore means that the friend's request was
    // added to the current version.
    platform::TaggedJson social = friendClient.readTagged("users/" + uid + "/socialData");
    social.value["friendsPending"].push_back(friendId);
    auto asked = friendClient.rest.putIfMatch(
        platform::DatabasePath::parse("users/" + uid + "/socialData"), social.value, social.etag);
    friendClient.settle(asked);
    ASSERT_EQ(asked.status(), 200) << asked.error();

    // Memory still holds the version from before the friend's request. Writing it as it stands
    // would erase that request, so the save has to merge: friendsAdded gains "OldFriend" from here
    // and friendsPending keeps the friend's id from the server.
    dm->firebaseSocialData.friendsAdded.push_back("OldFriend");
    dm->Call_Firebase_Save_Social();
    ASSERT_TRUE(frames([&] { return !dm->AnyUnsaved(); }));
    const auto stored = onServer("socialData").value;
    EXPECT_EQ(stored["friendsAdded"], records::Json::parse(R"(["Null","OldFriend"])"));
    EXPECT_EQ(stored["friendsPending"], records::Json::array({"Null", friendId}));
    EXPECT_EQ(dm->firebaseSocialData.friendsPending, (std::vector<std::string>{"Null", friendId}))
        << "memory ends with the merge too";
}

TEST_F(BackendSyncTest, SavesPendingAtQuitAreSentAtTheNextStart) {
    signInAndLoad();
    server.kill();
    dm->firebaseGameData.totalCoins = 321;
    dm->firebaseSocialData.lastOnlineTimeStamp = 1700000000;
    dm->Call_Firebase_Save_Game();
    dm->Call_Firebase_Save_Social();
    // The quit comes only after a save has failed against the dead server, so the changes exist on
    // this device alone.
    ASSERT_TRUE(frames([&] { return logged("SAVE   -   FIREBASE SOCIAL DATA ERROR"); }));
    const std::string firstUid = uid;
    engine.reset();  // the program quits
    const fs::path pending = folder / "player" / "pending.dat";
    ASSERT_TRUE(fs::exists(pending));
    // Read as raw bytes to look for a field name that plain JSON would contain.
    std::ifstream in(pending, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.find("totalCoins"), std::string::npos) << "enciphered like the saves";

    ASSERT_TRUE(startServer());
    // A new process would start with this static flag down, so it is lowered by hand to make the
    // second run a true start.
    DataManager::backendKeepsGameRecord = false;
    startGame();
    signInAndLoad();
    EXPECT_EQ(uid, firstUid) << "the saved session";
    // The server had not received the 321 before the quit, so it can only come from the pending
    // file. signInAndLoad() returned after all saves were through, which is why the server can be
    // read straight away.
    EXPECT_EQ(dm->firebaseGameData.totalCoins, 321);
    EXPECT_EQ(onServer("gameData").value["totalCoins"], 321);
    EXPECT_EQ(onServer("socialData").value["lastOnlineTimeStamp"], 1700000000);
    EXPECT_FALSE(fs::exists(pending)) << "nothing is left to send";
}

// A database that takes the request and never answers: the load gives up and changes nothing.
TEST(BackendLoadTimeout, ASilentDatabaseEndsTheLoadAsAFailure) {
    platform::Log::setQuiet(true);
    const fs::path folder = freshTestFolder("tobrin-silent");
    platform::Paths::setDataFolder(folder.string());
    // The socket listens but is not accepted from. The system still completes connections up to
    // the backlog, so the client connects and sends its request and then waits for an answer that
    // does not come.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    // No port was set before the bind, so the system chose a free one. getsockname brings it back
    // in network byte order, hence the ntohs in the URL.
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    FirebaseManager::settings().backendUrl =
        "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/";
    {
        // The inner block ends the engine while the socket is still open and the URL still set.
        platform::Engine engine;
        engine.scenes().createScene("Persistent");
        GameObject::create("FirebaseManager")->addComponent<FirebaseManager>();
        auto* dm = GameObject::create("DataManager")->addComponent<DataManager>();
        dm->loadTimeoutSeconds = 0.3;
        UserData other;
        // 11 differs from the default 0, so a load that gave up by filling in defaults would be
        // noticed.
        other.totalCoins = 11;
        auto load = dm->startRoutine(dm->Firebase_Load_Game("SomeOtherPlayer1", &other));
        // Far longer than the 0.3 seconds allowed for the load. If the load did not give up, the
        // loop would still end and the check after it would fail instead of hanging.
        const double end = HttpClient::now() + 5;
        while (load.running() && HttpClient::now() < end) {
            engine.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(load.running());
        EXPECT_EQ(other.totalCoins, 11) << "neither loaded nor the defaults";
        EXPECT_FALSE(dm->gottenData);
    }
    FirebaseManager::settings().backendUrl.clear();
    ::close(fd);
    fs::remove_all(folder);
}

TEST_F(BackendSyncTest, ASaveWhilePausedOnTheSameClockIsLoggedAndStillSent) {
    signInAndLoad();
    // With the scale at 0 the game clock stands still, so two saves requested in different frames
    // carry the same time. The second must be logged as such and yet be sent, which the stored 3
    // proves.
    platform::Time::setTimeScale(0);
    dm->Call_Firebase_Save_Game();
    engine->frame();
    platform::Log::clearCaptured();
    dm->firebaseGameData.totalCoins = 3;
    dm->Call_Firebase_Save_Game();
    ASSERT_TRUE(frames([&] { return !dm->AnyUnsaved(); }));
    platform::Time::setTimeScale(1);
    EXPECT_TRUE(logged("SAVE GAME ON SAME FRAME"));
    EXPECT_EQ(onServer("gameData").value["totalCoins"], 3);
}

TEST_F(BackendSyncTest, DeletingTheAccountsDataEmptiesItsNodeAndTheRecords) {
    signInAndLoad();
    // Values unlike the defaults, so that the clearing of each record can be seen.
    dm->firebaseGameData.totalCoins = 60;
    dm->firebaseSocialData.friendsAdded = {"Null", "SomeFriend"};
    dm->isVip = true;
    dm->Firebase_Delete();
    EXPECT_EQ(dm->firebaseGameData.totalCoins, 0);
    EXPECT_TRUE(dm->firebaseSocialData.friendsAdded.empty());
    EXPECT_FALSE(dm->isVip);
    EXPECT_FALSE(dm->GameRecordLoaded()) << "nothing of the deleted account is saved again";
    // Leaves time for the deletion to reach the server, and for a mistaken save to put something
    // back. Only the data is gone: the reads below still sign in with the player's session.
    frames([] { return false; }, 0.3);
    EXPECT_TRUE(onServer("gameData").value.is_null());
    EXPECT_TRUE(onServer("socialData").value.is_null());
}

// A registered account's load writes its e-mail back in upper case and counts "One Of Us";
// another player's record is repaired in memory only.
TEST_F(BackendSyncTest, LoadsRefreshTheEmailOfTheOwnRecordAndNeverSaveAnothers) {
    signInAndLoad();
    // Linking through auth directly goes round the manager's registration, so the record in memory
    // does not learn the address. The outdated one planted below must then be replaced by the load
    // itself.
    auto linked = fm->auth->linkWithEmail("runner@example.com", "tobrin-pass-77");
    ASSERT_TRUE(frames([&] { return linked.done(); }));
    ASSERT_TRUE(linked.succeeded()) << linked.error();
    dm->firebaseGameData.email = "OLD@EXAMPLE.COM";
    auto own = dm->startRoutine(dm->Firebase_Load_Game(uid, &dm->firebaseGameData));
    ASSERT_TRUE(frames([&] { return !own.running(); }));
    EXPECT_EQ(dm->firebaseGameData.email, "RUNNER@EXAMPLE.COM");
    // Index 1 is the place of "One Of Us" in the list given to AchievementsManager.
    EXPECT_EQ(dm->firebaseGameData.achievements.at(1), 1) << "One Of Us";
    ASSERT_TRUE(frames([&] { return !dm->AnyUnsaved(); }));
    EXPECT_EQ(onServer("gameData").value["email"], "RUNNER@EXAMPLE.COM");

    OtherClient other(server.url());
    other.signIn();
    // Only two fields are written. The repaired copy in memory has more, so finding two on the
    // server at the end shows that the repair was not written back.
    auto written = other.rest.put(
        platform::DatabasePath().child("users").account(other.auth.userId()).child("gameData"),
        {{"username", "OTHER"}, {"totalCoins", 77}});
    other.settle(written);
    UserData theirs;
    auto load = dm->startRoutine(dm->Firebase_Load_Game(other.auth.userId(), &theirs));
    ASSERT_TRUE(frames([&] { return !load.running(); }));
    EXPECT_EQ(theirs.totalCoins, 77);
    EXPECT_EQ(theirs.achievements.size(), 3u) << "repaired in memory";
    EXPECT_FALSE(dm->saveGame) << "another player's record is never saved";
    EXPECT_EQ(other.readTagged("users/" + other.auth.userId() + "/gameData").value.size(), 2u);
}

TEST_F(BackendSyncTest, AnUnreadablePendingFileIsKeptAsideAndTheGameGoesOn) {
    // The managers are already awake, but nobody is signed in yet; the file is in place before the
    // sign-in and load that have to cope with it.
    std::ofstream(folder / "player" / "pending.dat", std::ios::binary) << "not a cipher text";
    signInAndLoad();
    EXPECT_TRUE(logged("pending.dat holds no readable saves"));
    bool keptAside = false;
    // rfind with position 0 can match only at the start of the name, so this tests for a prefix
    // whatever the ending is.
    for (const auto& e : fs::directory_iterator(folder / "player"))
        keptAside = keptAside || e.path().filename().string().rfind("pending.dat.bad-", 0) == 0;
    EXPECT_TRUE(keptAside);
    EXPECT_TRUE(onServer("gameData").value.is_object()) << "the saves go on";
}

TEST_F(BackendSyncTest, ALogoutKeepsWhatWasNotSavedAndNeverSavesTheDefaultsOverTheAccount) {
    signInAndLoad();
    dm->firebaseGameData.totalCoins = 300;
    dm->Call_Firebase_Save_Game();
    ASSERT_TRUE(frames([&] { return !dm->AnyUnsaved(); }));
    // A change the server has not got when the player is signed out.
    server.kill();
    dm->firebaseGameData.totalGems = 12;
    dm->Call_Firebase_Save_Game();
    ASSERT_TRUE(frames([&] { return logged("SAVE   -   FIREBASE GAME DATA ERROR"); }));
    // The records go back to defaults while the gems are still unsent, so the pending file is the
    // only place left that knows the 12. The session can still be restored afterwards, which lets
    // the same account return.
    dm->ForgetAccount();
    fm->auth->forget();
    EXPECT_EQ(dm->firebaseGameData.totalCoins, 0) << "the records are the defaults";
    ASSERT_TRUE(startServer());

    // The same account signs in again; a save asked for before its record is loaded again
    // must not put the defaults over it.
    auto restored = fm->auth->restoreSession();
    ASSERT_TRUE(frames([&] { return restored.done(); }));
    ASSERT_TRUE(restored.succeeded()) << restored.error();
    EXPECT_FALSE(dm->GameRecordLoaded());
    // Memory now holds 0 coins. The record has not been loaded since the logout, so this request
    // must not reach the server, and the 300 has to survive the wait.
    dm->Call_Firebase_Save_Game();
    frames([] { return false; }, 0.3);
    EXPECT_EQ(onServer("gameData").value["totalCoins"], 300);

    // The load brings two sources together: the 300 coins come from the server and the 12 gems
    // from the pending file. The merged record is then saved, so the server ends with the gems as
    // well.
    auto load = dm->startRoutine(dm->Firebase_Load_Game(uid, &dm->firebaseGameData));
    ASSERT_TRUE(frames([&] { return !load.running(); }));
    EXPECT_EQ(dm->firebaseGameData.totalCoins, 300);
    EXPECT_EQ(dm->firebaseGameData.totalGems, 12) << "the unsaved change came back from the file";
    ASSERT_TRUE(frames([&] { return !dm->AnyUnsaved(); }));
    EXPECT_EQ(onServer("gameData").value["totalGems"], 12);
}
