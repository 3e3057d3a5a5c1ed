#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/net/AuthClient.h"
#include "platform/net/HttpClient.h"
#include "platform/net/RestClient.h"
#include "tests/support/BackendLauncher.h"
#include "tests/support/TestFolder.h"

namespace fs = std::filesystem;
using platform::HttpClient;

namespace {

const std::string kTobrin = std::string(TOBRIN_BIN_DIR) + "/tobrin";
const std::string kBackend = std::string(TOBRIN_BIN_DIR) + "/tobrin-backend";

std::string readText(const fs::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The game program against the real local server, which a test may kill and start again on
// the same port (its stored data stays).
class BackendRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kBackend))
            GTEST_SKIP() << "the local backend is not built";
        platform::Log::setQuiet(true);
        dir = tobrin::freshTestFolder("tobrin-backend-run");
        fs::create_directories(dir / "server");
        ASSERT_TRUE(startServer());
        port = server.port();
    }
    void TearDown() override {
        server.stop();
        fs::remove_all(dir);
    }
    bool startServer() {
        test_support::BackendLauncher::Options o{
            kBackend,
            std::string(TOBRIN_SOURCE_DIR) + "/backend/tobrin-backend.json",
            (dir / "server").string(),
            {},
            0,
            true};
        if (port)
            o.extraArgs = {"--port", std::to_string(port)};
        return server.start(o);
    }
    // The game record of the account whose session the data folder `player` holds, read by
    // another player.
    nlohmann::json storedRecord(const fs::path& player) {
        const nlohmann::json session = nlohmann::json::parse(readText(player / "session.json"));
        const std::string uid = session.value("uid", "");
        HttpClient http;
        platform::AuthClient other(http, platform::AuthEndpoints::under(server.url(), "local"), "");
        platform::RestClient rest(http, server.url(), &other);
        auto signedIn = other.signInAnonymously();
        settle(http, [&] { return signedIn.done(); });
        EXPECT_TRUE(signedIn.succeeded()) << signedIn.error();
        EXPECT_NE(other.userId(), uid) << "a second client";
        auto read = rest.getJson(platform::DatabasePath::parse("users/" + uid + "/gameData"));
        settle(http, [&] { return read.done(); });
        EXPECT_TRUE(read.succeeded()) << read.error();
        return nlohmann::json::parse(read.value().dump());
    }
    static void settle(HttpClient& http, const std::function<bool()>& done) {
        const double end = HttpClient::now() + 10;
        while (!done() && HttpClient::now() < end) {
            http.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static bool waitFor(const std::function<bool()>& done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return done();
    }

    fs::path dir;
    test_support::BackendLauncher server;
    int port = 0;
};

}  // namespace

TEST_F(BackendRunTest, TheEndOfARunIsSavedAndASecondClientReadsIt) {
    // Seed 5 without input falls well inside these frames.
    const std::string cmd = kTobrin + " sim --seed 5 --frames 1500 --backend " + server.url() +
                            " --data-dir " + (dir / "player").string() + " --report " +
                            (dir / "r.json").string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const nlohmann::json report = nlohmann::json::parse(readText(dir / "r.json"));
    ASSERT_NE(report["deterministic"]["ended"], "frame limit");
    const nlohmann::json played = report["record"]["end"];
    const nlohmann::json stored = storedRecord(dir / "player");
    EXPECT_EQ(stored["stats"]["gamesPlayed"], 1);
    for (const char* field : {"totalCoins", "totalGems", "totalDistance", "stats", "achievements"})
        EXPECT_EQ(stored[field], played[field]) << field;
    EXPECT_FALSE(fs::exists(dir / "player" / "offline.dat") &&
                 fs::exists(dir / "player" / "pending.dat"))
        << "nothing is left unsent";
}

// The server dies under the running game and comes back: the saves made meanwhile are sent
// again, and the record on the server ends as the game's.
TEST_F(BackendRunTest, AHeadlessRunOutlivesTheServerBeingKilledAndRestarted) {
    const fs::path player = dir / "player", out = dir / "stdout.txt";
    const pid_t game = fork();
    if (game == 0) {
        std::freopen(out.c_str(), "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        // The bot's run of seed 77 lasts about 5800 frames and saves as its achievements
        // advance.
        execl(kTobrin.c_str(), kTobrin.c_str(), "--headless", "--bot", "--seed", "77", "--frames",
              "6500", "--backend", server.url().c_str(), "--data-dir", player.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(game, 0);
    const fs::path log = player / "tobrin.log";
    auto logged = [&](const char* text) { return readText(log).find(text) != std::string::npos; };
    // Killed once the records are loaded and the run has begun.
    // The game is held still meanwhile, so that the run is surely not over yet.
    const bool signedIn = waitFor([&] { return logged("run started at frame"); }, 30);
    if (signedIn) {
        ::kill(game, SIGSTOP);
        server.kill();
        ::kill(game, SIGCONT);
    }
    // Down until a save has failed (the end of the run), then back on the same port.
    const bool failed =
        signedIn && waitFor([&] { return logged("SAVE   -   FIREBASE GAME DATA ERROR"); }, 30);
    const bool restarted = startServer();
    int status = 0;
    bool ended = false;
    waitFor([&] { return ended = ended || waitpid(game, &status, WNOHANG) == game; }, 60);
    if (!ended) {
        ::kill(game, SIGKILL);
        waitpid(game, &status, 0);
    }
    ASSERT_TRUE(signedIn);
    ASSERT_TRUE(failed) << "a save was made while the server was down";
    ASSERT_TRUE(restarted);
    ASSERT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "ended " << ended << ", status " << status << "\n"
        << readText(log);

    int coins = -1, gems = -1, runs = -1;
    float best = -1;
    const std::string summary = readText(out);
    const size_t at = summary.find("  record ");
    ASSERT_NE(at, std::string::npos) << summary;
    ASSERT_EQ(std::sscanf(summary.c_str() + at, "  record %d coins, %d gems, best %f m, %d runs",
                          &coins, &gems, &best, &runs),
              4);
    EXPECT_EQ(runs, 1);
    const nlohmann::json stored = storedRecord(player);
    EXPECT_EQ(stored["totalCoins"], coins);
    EXPECT_EQ(stored["totalGems"], gems);
    EXPECT_EQ(stored["stats"]["gamesPlayed"], runs);
    EXPECT_NEAR(stored["totalDistance"].get<double>(), best, 0.05);
    EXPECT_TRUE(logged("SAVE   -   FIREBASE GAME DATA SUCCSESFUL"));
    EXPECT_FALSE(fs::exists(player / "pending.dat")) << "nothing is left unsent";
}
