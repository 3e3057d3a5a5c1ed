// The server's switches, the required version and the server time as the player meets them:
// the version comparison, the state watch over the real local backend's event stream, the
// blocking error panel for a server that is off or an application that is too old, the
// connection check, the account flags, the weekly seed and the time stamp.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <atomic>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "app/GameBoot.h"
#include "core/GameManager.h"
#include "level/BlockManager.h"
#include "level/WeeklySeedSetting.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/io/Paths.h"
#include "platform/net/Reachability.h"
#include "platform/render/Display.h"
#include "services/AppVersion.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "tests/support/SuiteBackend.h"
#include "tests/support/TestFolder.h"
#include "ui/IntroManager.h"
#include "ui/PersistentManager.h"
#include "ui/TranslateManager.h"

namespace fs = std::filesystem;
using namespace tobrin;
using platform::Reachability;

namespace {

// The built program itself, which the weekly run test starts as a separate process.
const std::string kTobrin = std::string(TOBRIN_BIN_DIR) + "/tobrin";

TEST(VersionCheck, ComparesNumberByNumberWithTheShorterListPadded) {
    struct Case {
        const char* server;
        const char* app;
        bool allowed;
    };
    const Case cases[] = {
        {"1.4", "1.4.0", true},    // padded with 0: equal
        {"1.10", "1.9.5", false},  // 9 < 10 at the second position
        {"2.0b", "1.9", false},    // "0b" dropped: [2, 0] against [1, 9]
        {"1.4.9", "1.5.0", true},  // 5 > 4 ends the comparison
        {"1.0.0", "1.0.0", true},  // the same version
        {"1.0.1", "1.0", false},   // the application's list padded
        {"", "1.0.0", true},       // nothing required
        {"10", "9.99.99", false},  // numbers, not text: 9 < 10
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirebaseManager::VersionAllowed(c.server, c.app), c.allowed)
            << c.server << " required, " << c.app << " installed";
}

// The first lines say for each part of the server's version whether it is a number, so "2.0b"
// gives True for "2" and False for "0b". After the line with both versions comes one line per
// compared position, the application's number first: "1 - 2" means 1 installed against 2 required.
TEST(VersionCheck, LogsEachPartTestAndEachComparedPosition) {
    std::vector<std::string> lines;
    EXPECT_FALSE(FirebaseManager::VersionAllowed("2.0b", "1.9", &lines));
    const std::vector<std::string> expected = {"True", "False", "2.0b   ---///----///---   1.9",
                                               "1 - 2"};
    EXPECT_EQ(lines, expected) << "the comparison stops at the first smaller number";
    lines.clear();
    EXPECT_TRUE(FirebaseManager::VersionAllowed("1.4", "1.4.0", &lines));
    const std::vector<std::string> padded = {"True",  "True",  "1.4   ---///----///---   1.4.0",
                                             "1 - 1", "4 - 4", "0 - 0"};
    EXPECT_EQ(lines, padded);
}

// The editor and an unknown device have no version entry on the server, which the empty path
// expresses.
TEST(VersionCheck, EachDeviceReadsItsOwnPath) {
    EXPECT_EQ(FirebaseManager::VersionPath(DataManager::Device::Android),
              "serverData/androidVersion");
    EXPECT_EQ(FirebaseManager::VersionPath(DataManager::Device::IPhone), "serverData/iosVersion");
    EXPECT_EQ(FirebaseManager::VersionPath(DataManager::Device::Windows),
              "serverData/windowsVersion");
    EXPECT_EQ(FirebaseManager::VersionPath(DataManager::Device::Editor), "");
    EXPECT_EQ(FirebaseManager::VersionPath(DataManager::Device::Unknown), "");
}

TEST(ServerState, OnlyTrueInEitherSpellingLetsThePlayerStay) {
    platform::Log::setQuiet(true);
    platform::Engine engine;
    platform::GameObject* go = platform::GameObject::create("FirebaseManager");
    FirebaseManager* fm = go->addComponent<FirebaseManager>();
    int exits = 0;
    // A counter takes the place of the real logout, so the test sees just whether StateChange
    // raises the event.
    fm->exitEvents = [&exits] { ++exits; };
    const std::pair<const char*, int> cases[] = {
        {"True", 0}, {"true", 0}, {"TRUE", 1}, {"false", 1}, {"False", 1},
        {"null", 1}, {"1", 1},    {"", 1},     {" true", 1},
    };
    for (const auto& [value, expected] : cases) {
        exits = 0;
        fm->StateChange(value);
        EXPECT_EQ(exits, expected) << '"' << value << '"';
    }
    // A JSON boolean becomes lower-case text while a string keeps its spelling. That is why the
    // boolean true keeps the player in but the string "TRUE" does not.
    EXPECT_EQ(FirebaseManager::ValueText(platform::RestJson(true)), "true");
    EXPECT_EQ(FirebaseManager::ValueText(platform::RestJson("TRUE")), "TRUE");
    // Afterwards the event is empty, and StateChange must cope with having nothing to call.
    fm->UnsubscribeExits();
    EXPECT_FALSE(fm->exitEvents);
    exits = 0;
    fm->StateChange("false");
    EXPECT_EQ(exits, 0) << "nothing is subscribed any more";
}

// The game as the program brings it up, headless, pointed at a real local backend that one
// server serves to the whole suite; every test starts from the operators' usual values.
class ServerStatusTest : public ::testing::Test {
protected:
    // The server outlives the single tests, so a value written by one test is still there for the
    // next unless SetUp or the test itself puts it back.
    static void SetUpTestSuite() { server.start("status"); }
    static void TearDownTestSuite() { server.stop(); }
    static bool setServer(const std::string& path, const std::string& json) {
        return server.set(path, json);
    }

    // Runs before any engine exists. The server values, folders and backend address are set here
    // so that boot() brings the game up with them already in place. Skipping leaves SetUp early,
    // yet TearDown still runs and repeats the check for a running server.
    void SetUp() override {
        if (!server.running())
            GTEST_SKIP() << "the local backend is not available";
        ASSERT_TRUE(setServer("serverData/serverOn", "true"));
        ASSERT_TRUE(setServer("serverData/windowsState", "true"));
        ASSERT_TRUE(setServer("serverData/androidState", "true"));
        ASSERT_TRUE(setServer("serverData/windowsVersion", "\"1.0.0\""));
        ASSERT_TRUE(setServer("serverData/androidVersion", "\"1.0.0\""));
        // Remembered because a test may switch the device, which would otherwise carry over into
        // later tests.
        device = DataManager::GetDevice();
        platform::Log::setQuiet(true);
        platform::Log::setCapture(true);
        platform::Log::clearCaptured();
        // A fixed seed makes the random choices of a run repeatable.
        platform::Random::global().initState(2026);
        data = freshTestFolder("tobrin-status");
        platform::Paths::setDataFolder(data.string());
        platform::Paths::setStreamingAssets(std::string(TOBRIN_BIN_DIR) + "/StreamingAssets");
        FirebaseManager::settings().backendUrl = server->url();
    }
    // Separate from SetUp so that a test can change server values, the device or the network state
    // before the game starts. The input and the bundle store are handed to the engine as raw
    // pointers and stay owned by the fixture, so they have to outlive the engine that uses them.
    void boot() {
        engine = std::make_unique<platform::Engine>();
        display = std::make_unique<platform::Display>(1280, 720);
        input = std::make_unique<platform::Input>(std::make_unique<platform::InputScript>());
        engine->addSystem(input.get());
        bundles = std::make_unique<platform::BundleStore>(platform::Paths::bundleFolder());
        engine->addSystem(bundles.get());
        game = std::make_unique<GameBoot>(*engine, *bundles);
    }
    void TearDown() override {
        if (!server.running())
            return;
        // The order matters: the game refers to the engine and the bundles, and the engine points
        // to the input and the bundles. Left to the member order, the engine would be destroyed
        // after those two.
        game.reset();
        engine.reset();
        input.reset();
        bundles.reset();
        display.reset();
        // The backend address, the network override and the device are shared by the whole
        // process, so they are put back for the tests that follow.
        FirebaseManager::settings().backendUrl.clear();
        Reachability::setOverride(std::nullopt);
        DataManager::SetDevice(device);
        platform::Log::setCapture(false);
        platform::Log::clearCaptured();
        fs::remove_all(data);
    }
    // Steps frames until `done` holds, for at most `seconds` of wall-clock time (the backend
    // answers in real time) and `maxFrames` frames.
    bool stepUntil(const std::function<bool()>& done, double seconds = 10, int maxFrames = 20000) {
        // Two limits apply. The clock bounds the wait for the backend, while maxFrames bounds how
        // far the game may advance: with 400 frames an expected scene change must happen within
        // those frames, however much time is left.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (int i = 0; i < maxFrames && std::chrono::steady_clock::now() < end; ++i) {
            if (done())
                return true;
            engine->frame();
            // The short sleep gives the backend real time to answer; without it the frames could
            // be used up before a reply arrives.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        // Asked once more because the last frame may have fulfilled the condition just as a limit
        // was reached.
        return done();
    }
    void stepFrames(int n) {
        for (int i = 0; i < n; ++i)
            engine->frame();
    }
    // Searches everything captured since SetUp, so a match may come from any earlier moment of the
    // same test.
    bool logged(const std::string& s) const {
        return platform::Log::captured().find(s) != std::string::npos;
    }
    // These are looked up on each call instead of being kept, because a scene change can end the
    // object; the result is then null.
    static GameManager* gm() { return GameManager::instance.get(); }
    static PersistentManager* panel() { return PersistentManager::instance.get(); }
    static FirebaseManager* backend() { return FirebaseManager::instance.get(); }
    bool inGame() const { return gm() && gm()->inGame; }
    // An empty reference counts as not active, so a check for a hidden element also passes when
    // the element does not exist.
    bool active(const platform::Ref<platform::GameObject>& g) const {
        return g && g->activeInHierarchy();
    }
    // The promise completes only while frames are stepped. The result is false both when the
    // sign-in fails and when it does not finish in time.
    bool signIn() {
        platform::RestPromise<platform::AuthUser> user = backend()->auth->signInAnonymously();
        return stepUntil([&user] { return user.done(); }) && user.succeeded();
    }

    static inline test_support::SuiteBackend server;
    DataManager::Device device = DataManager::Device::Windows;
    fs::path data;
    std::unique_ptr<platform::Engine> engine;
    std::unique_ptr<platform::Input> input;
    std::unique_ptr<platform::Display> display;
    std::unique_ptr<platform::BundleStore> bundles;
    std::unique_ptr<GameBoot> game;
};

TEST_F(ServerStatusTest, TheStateTurningOffDuringARunLogsThePlayerOut) {
    boot();
    ASSERT_TRUE(signIn());
    const std::string uid = backend()->auth->userId();
    ASSERT_TRUE(stepUntil([this] { return inGame(); })) << "the checks pass and the run starts";
    // Waits until the listener has received a value, not just until it exists. Otherwise the
    // missing logout line below would prove nothing, since no state would have been looked at yet.
    ASSERT_TRUE(
        stepUntil([] { return backend()->stateListener && backend()->stateListener->hasValue(); }));
    EXPECT_FALSE(logged("logout")) << "a state of true keeps the player";
    // A marker that no fresh record has, so the later 0 shows that the record really was reset.
    DataManager::instance->firebaseGameData.totalCoins = 777;
    // Upper case is not true: the operators' switch is compared as text.
    ASSERT_TRUE(setServer("serverData/windowsState", "\"TRUE\""));
    ASSERT_TRUE(stepUntil([this] { return logged("logout (soft)"); }));
    EXPECT_TRUE(logged("[info] TRUE"));
    EXPECT_EQ(DataManager::instance->firebaseGameData.totalCoins, 0) << "the records are reset";
    EXPECT_EQ(platform::Time::timeScale(), 0) << "the run stands still behind the fade";
    EXPECT_FALSE(backend()->auth->signedIn()) << "the account is forgotten";
    EXPECT_TRUE(backend()->auth->hasStoredSession())
        << "but its session is kept for the next sign-in";
    // The fade to the scene "Login" ends the game scene, and with it the watch.
    ASSERT_TRUE(stepUntil([] { return static_cast<bool>(IntroManager::instance); }, 10, 400));
    EXPECT_FALSE(gm());
    EXPECT_FALSE(backend()->stateListener);
    EXPECT_FALSE(backend()->exitEvents);
    EXPECT_FALSE(panel()->open) << "a forced logout shows the title, not an error";
    EXPECT_EQ(DataManager::instance->firebaseGameData.stats.gamesPlayed, 0)
        << "the run left behind earned nothing for the reset record";
    EXPECT_FALSE(DataManager::instance->saveGame);
    // Once the server is open again, start on the title signs the same account back in.
    ASSERT_TRUE(setServer("serverData/windowsState", "true"));
    IntroManager::instance->PressToStart();
    ASSERT_TRUE(stepUntil([this] { return inGame(); }, 15));
    // The same id shows that the stored session was used and no new anonymous account was made.
    EXPECT_EQ(backend()->auth->userId(), uid);
}

TEST_F(ServerStatusTest, AServerStateOffWhenTheSceneStartsLogsOutAtOnce) {
    // Written before boot(), so the first value the watch receives already says off.
    ASSERT_TRUE(setServer("serverData/windowsState", "false"));
    boot();
    ASSERT_TRUE(stepUntil([this] { return logged("logout (soft)"); }));
    EXPECT_TRUE(logged("[info] false"));
    ASSERT_TRUE(stepUntil([] { return static_cast<bool>(IntroManager::instance); }, 10, 400));
    EXPECT_FALSE(inGame());
}

TEST_F(ServerStatusTest, TheTitleChecksOncePerPressAndOpensTheGameWhenTheServerIsOpen) {
    // The state is off just to get to the title: the forced logout leads there without any play.
    // It is then switched on again and serverOn is switched off, so that the title's own check is
    // the one that fails.
    ASSERT_TRUE(setServer("serverData/windowsState", "false"));
    boot();
    ASSERT_TRUE(stepUntil([] { return static_cast<bool>(IntroManager::instance); }, 10, 400));
    ASSERT_TRUE(setServer("serverData/windowsState", "true"));
    ASSERT_TRUE(setServer("serverData/serverOn", "false"));
    // Errors are counted relative to this value, so that whatever the boot did before does not
    // matter.
    const int shown = panel()->errorsShown;
    IntroManager::instance->PressToStart();
    IntroManager::instance->PressToStart();  // while the first check runs: nothing
    ASSERT_TRUE(stepUntil([] { return panel()->open; }));
    // The error is already open; the extra frames give a wrongly started second check time to add
    // another.
    stepFrames(30);
    EXPECT_EQ(panel()->errorsShown, shown + 1) << "one check, one error";
    EXPECT_EQ(panel()->mainKey, "server_status_off_a");
    IntroManager::instance->PressToStart();
    stepFrames(30);
    EXPECT_EQ(panel()->errorsShown, shown + 1) << "start does nothing until the error is dismissed";
    // Dismissing the error also clears versionCheck, which is what lets the next press start a new
    // check.
    panel()->RemoveError();
    EXPECT_FALSE(IntroManager::instance->versionCheck);
    ASSERT_TRUE(setServer("serverData/serverOn", "true"));
    IntroManager::instance->PressToStart();
    ASSERT_TRUE(stepUntil([this] { return inGame(); }, 15)) << "signed in, loaded, playing";
    EXPECT_TRUE(backend()->auth->signedIn());
}

TEST_F(ServerStatusTest, TheServerSwitchedOffShowsItsErrorAndNoRunStarts) {
    ASSERT_TRUE(setServer("serverData/serverOn", "false"));
    boot();
    ASSERT_TRUE(stepUntil([] { return panel() && panel()->open; }));
    EXPECT_EQ(panel()->mainKey, "server_status_off_a");
    EXPECT_EQ(panel()->descriptionKey, "server_status_off_b");
    // Comparing with the translation is not enough, since two empty texts would be equal too; the
    // check for non-empty text below covers that.
    EXPECT_EQ(panel()->mainText->text, TranslateManager::GetString("server_status_off_a"))
        << "the key's translation";
    EXPECT_FALSE(panel()->mainText->text.empty());
    EXPECT_TRUE(active(panel()->errorReturnButton));
    EXPECT_FALSE(active(panel()->gameVersion));
    EXPECT_FALSE(active(panel()->noInternet));
    // The frames go on with the error open, so a run that started late would be noticed.
    stepFrames(300);
    EXPECT_FALSE(inGame()) << "no play while the server is off";
    EXPECT_EQ(backend()->startChecks, FirebaseManager::Check::Failed);
    // The operators open the server; dismissing the error checks again, and play begins.
    ASSERT_TRUE(setServer("serverData/serverOn", "true"));
    // Here, in the game scene, RemoveError itself starts the checks again. No press of start is
    // needed, unlike on the title.
    panel()->RemoveError();
    EXPECT_FALSE(panel()->open);
    EXPECT_TRUE(stepUntil([this] { return inGame(); }));
}

// Windows gets a button to go back and Android one to update. Each pass writes a version that is
// too high under the device's own path and brings up a new game.
TEST_F(ServerStatusTest, AnOldVersionShowsBothVersionsWithTheDevicesButton) {
    struct Case {
        DataManager::Device device;
        const char* path;
        bool returnShown, updateShown;
    };
    const Case cases[] = {
        {DataManager::Device::Windows, "serverData/windowsVersion", true, false},
        {DataManager::Device::Android, "serverData/androidVersion", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        DataManager::SetDevice(c.device);
        // The inner quotes make the value a JSON string. As a JSON number 1.10 would be the same
        // as 1.1 and lose its last zero, and with it the second position 10.
        ASSERT_TRUE(setServer(c.path, "\"1.10\""));
        boot();
        ASSERT_TRUE(stepUntil([] { return panel() && panel()->open; }));
        EXPECT_EQ(panel()->mainKey, "app_version_under_a");
        EXPECT_EQ(panel()->descriptionKey, "app_version_under_b");
        EXPECT_TRUE(active(panel()->gameVersion));
        EXPECT_EQ(panel()->actualVersionText->text, appversion::kText);
        EXPECT_EQ(panel()->availableVersionText->text, "1.10");
        EXPECT_EQ(active(panel()->errorReturnButton), c.returnShown);
        EXPECT_EQ(active(panel()->updateVersionButton), c.updateShown);
        EXPECT_EQ(backend()->versionCheck, FirebaseManager::Check::Failed);
        stepFrames(300);
        EXPECT_FALSE(inGame()) << "an old application does not play";
        ASSERT_TRUE(setServer(c.path, "\"1.0.0\""));
        // The old game and engine must be gone before the next boot() replaces the input and the
        // bundle store, because they still point to the old ones.
        game.reset();
        engine.reset();
    }
}

TEST_F(ServerStatusTest, LosingTheNetworkLogsOutSoftlyAndSaysSoOnce) {
    boot();
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(stepUntil([this] { return inGame(); }));
    // Cuts the connection only for the game's own check; the local backend keeps running.
    Reachability::setOverride(Reachability::Status::NotReachable);
    stepFrames(3);
    // The spelling is that of the logged line and has to match it letter for letter.
    EXPECT_TRUE(logged("Disconect"));
    EXPECT_TRUE(logged("logout (soft)"));
    EXPECT_FALSE(backend()->internetConncection);
    ASSERT_TRUE(panel()->open);
    EXPECT_EQ(panel()->mainKey, "login_connection_none_a");
    EXPECT_EQ(panel()->descriptionKey, "");
    EXPECT_TRUE(active(panel()->noInternet));
    // The network stays away during these frames, so the count of 1 shows that the error is not
    // raised again every frame.
    stepFrames(300);
    EXPECT_EQ(panel()->errorsShown, 1) << "once per loss of connection";
    EXPECT_TRUE(IntroManager::instance) << "the logout went to the title";
}

TEST_F(ServerStatusTest, WithoutANetworkTheStartWaitsTenSecondsThenSaysSo) {
    // Set before boot() because the start checks already run inside it, which is also why the
    // panel is examined below without stepping any frames.
    Reachability::setOverride(Reachability::Status::NotReachable);
    // The boot's sign-in waits for the start checks, so they run in the boot's own frames.
    boot();
    ASSERT_TRUE(panel()->open);
    // This is the engine's unscaled time, not the wall clock: the wait must last at least 10
    // seconds and less than 11.
    EXPECT_GE(platform::Time::unscaledTime(), 10.0) << "the connection was waited for";
    EXPECT_LT(platform::Time::unscaledTime(), 11.0);
    EXPECT_FALSE(backend()->auth->signedIn()) << "nobody signs in without a connection";
    EXPECT_EQ(panel()->mainKey, "login_connection_none_a");
    EXPECT_TRUE(active(panel()->noInternet));
    EXPECT_FALSE(inGame());
}

TEST_F(ServerStatusTest, AccountFlagsAndVerifiedAccountsComeFromTheServerLists) {
    boot();
    ASSERT_TRUE(signIn());
    const std::string uid = backend()->auth->userId();
    // The account's own id is put in the list next to the "Null" placeholder and another entry.
    // The list of cheaters holds just the placeholder.
    ASSERT_TRUE(setServer("serverData/vip", "[\"Null\", \"someone\", \"" + uid + "\"]"));
    ASSERT_TRUE(setServer("serverData/cheaters", "[\"Null\"]"));
    // Starts at the wrong value, so that false afterwards proves the answer was applied and is not
    // merely the default.
    DataManager::instance->isCheater = true;
    // Both reads are started before any frame is stepped, so they run side by side and the wait
    // below covers the two.
    platform::RoutineHandle status = backend()->startRoutine(backend()->GetPlayerStatus());
    platform::RoutineHandle vip = backend()->startRoutine(backend()->GetVip());
    ASSERT_TRUE(stepUntil([&status, &vip] { return !status.running() && !vip.running(); }));
    EXPECT_TRUE(DataManager::instance->isVip);
    EXPECT_FALSE(DataManager::instance->isCheater);
    EXPECT_TRUE(backend()->CheckVip(uid));
    EXPECT_TRUE(backend()->CheckVip("someone"));
    EXPECT_FALSE(backend()->CheckVip("nobody"));
    // CheckVip looks in the list that the read has filled, so clearing it is enough to test the
    // empty case without the server.
    backend()->vipList.clear();
    EXPECT_FALSE(backend()->CheckVip("")) << "an empty list verifies nobody";
    // SetUp does not reset this list, and the server is shared, so the test puts it back itself.
    ASSERT_TRUE(setServer("serverData/vip", "[\"Null\"]"));
}

// With a backend its seed is the only one: a settings file of the player's own is not used.
TEST_F(ServerStatusTest, TheWeeklyRunWithABackendNeverFallsBackToTheSettingsFile) {
    const fs::path player = data / "player";
    fs::create_directories(player);
    // A valid seed lies ready in the player's folder. If the program fell back to it, the runs
    // below would start and end with 0 instead of 2.
    std::ofstream(player / WeeklySeedSetting::kFileName) << "{\"weeklyRunSeed\": 4242}";
    ASSERT_TRUE(setServer("serverData/weeklyRunSeed", "\"not a number\""));
    auto weekly = [&player](const std::string& url) {
        const std::string args = kTobrin + " sim --weekly --frames 600 --backend " + url +
                                 " --data-dir " + player.string() + " >/dev/null 2>&1";
        // The value from system is a wait status, not the exit code, and has to be unpacked first.
        // A program that did not exit normally gives -1, which matches none of the expected codes.
        const int status = std::system(args.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(weekly(server->url()), 2) << "a malformed seed: the weekly run does not start";
    // Nobody answers there: a few attempts, then the same.
    EXPECT_EQ(weekly("http://127.0.0.1:1/"), 2) << "an unreachable backend: no run either";
    // With a proper seed the same command succeeds, so the 2 before came from the seed and the
    // address and not from the command line.
    ASSERT_TRUE(setServer("serverData/weeklyRunSeed", "1"));
    EXPECT_EQ(weekly(server->url()), 0);
}

}  // namespace

namespace {

// A one-answer web server on loopback for the time-stamp endpoint: every request gets the
// status and body set last. Each wait is bounded.
class TimeServer {
public:
    // The port is left at 0, so the system picks a free one, and getsockname reads back which one
    // it was. The thread starts last because serve() needs the listening socket.
    TimeServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        socklen_t length = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~TimeServer() {
        // The flag is set first, then the thread is joined, and only then is the socket closed;
        // closing it earlier would leave serve() polling a descriptor that may already belong to
        // something else.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    // The test thread writes here while serve() may be reading, so the lock keeps status and body
    // together as one answer.
    void answer(int status, std::string body) {
        std::lock_guard<std::mutex> lock(mutex_);
        status_ = status;
        body_ = std::move(body);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/time"; }

private:
    void serve() {
        while (!stop_) {
            // The 20 ms limit makes the loop come back to stop_ regularly, even when no request
            // arrives.
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                continue;
            std::string request;
            char buffer[1024];
            // Reads up to the empty line that ends the request headers. A client that goes quiet
            // for a second, closes the connection or sends 8192 bytes without that line ends the
            // reading as well, and is still sent the answer.
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 8192) {
                pollfd r{c, POLLIN, 0};
                if (::poll(&r, 1, 1000) <= 0)
                    break;
                const ssize_t n = ::read(c, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(n));
            }
            std::string reply;
            {
                // The lock covers just the building of the reply, so a slow write does not hold up
                // answer().
                std::lock_guard<std::mutex> lock(mutex_);
                reply = "HTTP/1.1 " + std::to_string(status_) +
                        " X\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                        std::to_string(body_.size()) + "\r\n\r\n" + body_;
            }
            (void)!::write(c, reply.data(), reply.size());
            ::close(c);
        }
    }
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    int status_ = 200;
    std::string body_;
    std::thread thread_;
};

TEST(ServerTime, TheTimeStampIsTheAnswerWhenItIsA32BitNumberElseThePreviousOne) {
    platform::Log::setQuiet(true);
    // Created before the engine and thus destroyed after it, so the address stays served as long
    // as the engine lives.
    TimeServer clock;
    FirebaseManager::settings().timeUrl = clock.url();
    platform::Engine engine;
    FirebaseManager* fm =
        platform::GameObject::create("FirebaseManager")->addComponent<FirebaseManager>();
    struct Case {
        int status;
        const char* body;
        int32_t expected;
    };
    // The rows depend on their order, because a rejected answer leaves the number from the row
    // before. 1767225700 is taken in the second row, surrounding white space included, and then
    // stays through four rejected answers until -5 replaces it.
    const Case cases[] = {
        {200, "1767225600", 1767225600},  // taken
        {200, " 1767225700\n", 1767225700},
        {200, "soon", 1767225700},         // not a number: kept
        {200, "99999999999", 1767225700},  // past 32 bits: kept
        {200, "12.5", 1767225700},
        {500, "1767225800", 1767225700},  // a failed request: kept
        {200, "-5", -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        clock.answer(c.status, c.body);
        platform::RoutineHandle read = fm->startRoutine(fm->GetTimeStamp());
        // The routine moves on only inside engine.frame(), so frames are stepped until it ends.
        // The limit of 5 seconds turns a hanging request into a failed check instead of an endless
        // loop.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (read.running() && std::chrono::steady_clock::now() < end) {
            engine.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(read.running());
        EXPECT_EQ(fm->presentTimeStamp, c.expected);
    }
    // The settings are shared by the process, and this server's address is of no use once the test
    // is over.
    FirebaseManager::settings().timeUrl.clear();
}

}  // namespace
