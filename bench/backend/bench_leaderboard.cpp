// The leaderboard menu's page as the player waits for it, client and server together: the
// game's managers (verified list, the page's query, the rows) against the local server over
// 100,000 stored players, for the global board and for the friends board of a player with 50
// friends. The baseline of the same run is the same data asked for with plain requests.
#include "backend/BackendServer.h"
#include "backend/Database.h"
#include "backend/ServerLog.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "economy/AchievementsManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/io/Paths.h"
#include "services/AutoSignIn.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "ui/HUD_Manager.h"

namespace {

using nlohmann::json;
using tobrin::FirebaseManager;
using Board = FirebaseManager::Leaderboard;
constexpr int playerCount = 100000;
constexpr int friendCount = 50;
constexpr int32_t pageRows = 10;

std::string playerId(int i) {
    return "player" + std::to_string(i);
}

double micros(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - from)
        .count();
}

// The samples are taken by value, so sorting leaves the caller's vector as it was. For 200 values,
// p = 99 reads index 198; p = 100 would give 200 and is held to 199.
double percentile(std::vector<double> v, int p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(p) / 100)];
}

// The server in its own threads, seeded once, and the game's managers signed in to it.
struct Setup {
    // The order matters: the server is seeded and answering before the game's managers exist, the
    // account is signed in before its data is saved, and the saves are finished before a benchmark
    // reads them back. A failed start, sign-in or save aborts, since later figures would mean
    // nothing.
    Setup() {
        backend::ServerLog::setQuiet(true);
        platform::Log::setQuiet(true);
        char pattern[] = "/tmp/tobrin-leaderboard-bench-XXXXXX";
        dir = mkdtemp(pattern);
        // Server and game get separate folders under one parent, so their files do not mix and a
        // single remove_all clears both.
        std::filesystem::create_directories(dir + "/server");
        std::filesystem::create_directories(dir + "/player");
        backend::BackendSettings s;
        s.port = 0;
        s.dataDir = dir + "/server";
        s.rulesFile = TOBRIN_BACKEND_RULES;
        s.scryptCostLog2 = 12;
        s.serverData = {{"serverOn", true},      {"androidVersion", "0"}, {"iosVersion", "0"},
                        {"windowsVersion", "0"}, {"androidState", true},  {"windowsState", true},
                        {"weeklyRunSeed", 1},    {"vip", {"Null"}},       {"cheaters", {"Null"}}};
        server = std::make_unique<backend::BackendServer>(s);
        if (!server->start())
            std::abort();
        json users = json::object();
        for (int i = 0; i < playerCount; ++i) {
            // Scores spread over 0..120000 with ties, as a live leaderboard would have.
            double score = (static_cast<uint64_t>(i) * 2654435761u) % 120000;
            // Player 2 gets 5308871522 % 120000 = 71522 as total distance and half of that, 35761,
            // as weekly score.
            users[playerId(i)] = {{"gameData",
                                   {{"username", "NAME" + std::to_string(i)},
                                    {"email", "P" + std::to_string(i) + "@MAIL"},
                                    {"totalDistance", score},
                                    {"weeklyRunScore", score / 2},
                                    {"totalGems", i % 500},
                                    {"activeIcon", "Avatar1"}}}};
        }
        server->database().write(backend::Path({"users"}), backend::Database::WriteKind::Set, users,
                                 std::nullopt, nullptr);
        thread = std::thread([this] { server->run(); });
        url = "http://127.0.0.1:" + std::to_string(server->port()) + "/";
        httplib::Client c("127.0.0.1", server->port());
        for (int tries = 0; tries < 100 && !c.Get("/timestamp"); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));

        // The data folder and the server's address are set before any manager is created, so that
        // none of them can start out with other values.
        platform::Paths::setDataFolder(dir + "/player");
        FirebaseManager::settings().backendUrl = url;
        engine = std::make_unique<platform::Engine>();
        engine->scenes().createScene("Persistent");
        platform::GameObject::create("AchievementsManager")
            ->addComponent<tobrin::AchievementsManager>();
        fm = platform::GameObject::create("FirebaseManager")->addComponent<FirebaseManager>();
        auto* go = platform::GameObject::create("DataManager");
        go->setActive(false);
        dm = go->addComponent<tobrin::DataManager>();
        go->setActive(true);
        auto* signIn = platform::GameObject::create("Sign In")->addComponent<tobrin::AutoSignIn>();
        // Sign-in completes while the engine runs, so frames are driven until it reports that it
        // is done, for at most 30 seconds. Being done is not enough: signedIn must be set as well.
        if (!frames([&] { return signIn->done; }, 30) || !signIn->signedIn)
            std::abort();
        dm->firebaseGameData.username = "BENCH";
        dm->firebaseGameData.totalDistance = 50000;
        // Steps of 1999 spread the friends over the stored players: the last is 49 * 1999 = 97951,
        // still below 100,000, so each id exists and none repeats. BM_LeaderboardMenu_FriendsBoard
        // builds its ids with the same formula, and the two must stay alike.
        dm->firebaseSocialData.friendsAdded.clear();
        for (int i = 0; i < friendCount; ++i)
            dm->firebaseSocialData.friendsAdded.push_back(playerId(i * 1999));
        dm->Call_Firebase_Save_Game();
        dm->Call_Firebase_Save_Social();
        // The plain half of the friends benchmark reads the friends list from the server, so both
        // saves must have gone through before going on.
        if (!frames([&] { return !dm->AnyUnsaved(); }, 30))
            std::abort();
        hud = platform::GameObject::create("HUD")->addComponent<tobrin::HUD_Manager>();
        // The plain query and the row check in BM_LeaderboardMenu_GlobalPage are built from the
        // same constant, so a change to it reaches both sides of the comparison.
        fm->leaderboardExtensions = pageRows;
        // The plain requests carry the same account's token.
        bool got = false;
        // The answer may arrive in a later frame. `got` is a local captured by reference, and it
        // stays in scope while frames() waits for it below. After a refusal it stays false, the 10
        // seconds run out, and an empty token aborts.
        fm->auth->withIdToken([this, &got](bool ok, const std::string& idToken) {
            got = ok;
            token = idToken;
        });
        frames([&] { return got; }, 10);
        uid = fm->auth->userId();
        if (token.empty())
            std::abort();
    }
    ~Setup() {
        // The engine goes first, while the server still runs, so that no game object is left
        // talking to a stopped server. The folder both of them used goes last.
        engine.reset();
        server->stop();
        thread.join();
        std::filesystem::remove_all(dir);
    }
    template <class F>
    bool frames(F done, double seconds) {
        // The condition is tested before each frame, so nothing runs if it already holds. It is
        // tested again at the end, so a condition met by the last frame counts even if that frame
        // ran past the deadline. The limit is checked between frames only and cannot cut a long
        // one short.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < end)
            engine->frame();
        return done();
    }
    // The menu asks for a board from its top and shows its rows.
    bool page(Board board) {
        // Drops the entries left by the previous iteration, so that each call starts from an empty
        // list.
        fm->allRegisteredUsers.clear();
        hud->CallGetLeaderboard(true, board);
        // The end of loading alone does not prove success, so at least one row must be there too.
        // The callers then check the exact number.
        return frames([&] { return !fm->loadingLeaderboard; }, 30) && !hud->leaderboardRows.empty();
    }

    std::string dir, url, token, uid;
    std::unique_ptr<backend::BackendServer> server;
    std::thread thread;
    std::unique_ptr<platform::Engine> engine;
    FirebaseManager* fm = nullptr;
    tobrin::DataManager* dm = nullptr;
    tobrin::HUD_Manager* hud = nullptr;
};

// Built on the first call, which both benchmarks make before their timed loops; they share one
// server, one account and one engine.
Setup& setup() {
    static Setup s;
    return s;
}

// The vectors hold one entry each per iteration, so the ratio of the sums equals the ratio of the
// means: 6 ms through the game against 4 ms plain gives 1.5. Without samples the percentiles and
// the ratio are 0.
void report(benchmark::State& state, const std::vector<double>& client,
            const std::vector<double>& plain) {
    double clientSum = 0, plainSum = 0;
    for (double v : client)
        clientSum += v;
    for (double v : plain)
        plainSum += v;
    state.counters["client_p50_us"] = percentile(client, 50);
    state.counters["client_p99_us"] = percentile(client, 99);
    state.counters["plain_p50_us"] = percentile(plain, 50);
    state.counters["plain_p99_us"] = percentile(plain, 99);
    state.counters["client_over_plain"] = plainSum > 0 ? clientSum / plainSum : 0;
}

// The first page of the global board: the verified list and one page query, plain and through
// the game in turn.
void BM_LeaderboardMenu_GlobalPage(benchmark::State& state) {
    Setup& s = setup();
    httplib::Client c("127.0.0.1", s.server->port());
    c.set_keep_alive(true);
    c.set_tcp_nodelay(true);
    const std::string vipUrl = "/serverData/vip.json?auth=" + s.token;
    const std::string pageUrl = "/users.json?auth=" + s.token +
                                "&orderBy=%22gameData%2FtotalDistance%22&startAt=1"
                                "&endAt=100000&limitToLast=" +
                                std::to_string(pageRows + 1);
    std::vector<double> client, plain;
    for (auto _ : state) {
        // The two plain requests go one after the other on one connection and count as a single
        // sample. Their results are checked only after both halves have been timed, so the checks
        // are in neither figure.
        auto t0 = std::chrono::steady_clock::now();
        auto a = c.Get(vipUrl);
        auto b = c.Get(pageUrl);
        plain.push_back(micros(t0));
        auto t1 = std::chrono::steady_clock::now();
        const bool ok = s.page(Board::Normal_Global);
        client.push_back(micros(t1));
        // The game must show pageRows + 1 = 11 rows, the same number that the plain query asks for
        // with limitToLast.
        if (!a || !b || a->status != 200 || b->status != 200 || !ok ||
            s.hud->leaderboardRows.size() != static_cast<size_t>(pageRows + 1)) {
            state.SkipWithError("a page failed");
            return;
        }
    }
    report(state, client, plain);
}
// The benchmark's own time covers the plain and the game half of an iteration together; the
// separate figures are in the counters that report() sets.
BENCHMARK(BM_LeaderboardMenu_GlobalPage)->UseRealTime()->MinTime(2.0);

// The friends board of a player with 50 friends: the list, each friend's record (the account
// check and the record), and the ranking, plain and through the game in turn.
void BM_LeaderboardMenu_FriendsBoard(benchmark::State& state) {
    Setup& s = setup();
    httplib::Client c("127.0.0.1", s.server->port());
    c.set_keep_alive(true);
    c.set_tcp_nodelay(true);
    const std::string auth = ".json?auth=" + s.token;
    std::vector<double> client, plain;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        bool ok = true;
        auto vip = c.Get("/serverData/vip" + auth);
        auto list = c.Get("/users/" + s.uid + "/socialData/friendsAdded" + auth);
        // The results are tested for a reply before their status is read, since a failed request
        // has none. The loop below stops at the first failure.
        ok = vip && list && vip->status == 200 && list->status == 200;
        for (int i = 0; ok && i < friendCount; ++i) {
            const std::string id = playerId(i * 1999);
            // Decoded, this orders by "$key" and asks for the one key equal to the id. With two
            // requests per friend and the two before the loop, the plain half makes 2 + 50 * 2 =
            // 102 requests in sequence.
            auto exists = c.Get("/users" + auth + "&orderBy=%22%24key%22&equalTo=%22" + id + "%22");
            auto record = c.Get("/users/" + id + "/gameData" + auth);
            ok = exists && record && exists->status == 200 && record->status == 200;
        }
        plain.push_back(micros(t0));
        auto t1 = std::chrono::steady_clock::now();
        // page() stands first so that it runs even when a plain request has failed; with `ok` in
        // front, the && would skip it and a near-zero time would be stored.
        ok = s.page(Board::Normal_Friends) && ok;
        client.push_back(micros(t1));
        // With 50 friends the board must have 51 rows; any other number stops the benchmark with
        // an error and without figures.
        if (!ok || s.hud->leaderboardRows.size() != static_cast<size_t>(friendCount + 1)) {
            state.SkipWithError("a board failed");
            return;
        }
    }
    report(state, client, plain);
}
BENCHMARK(BM_LeaderboardMenu_FriendsBoard)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
