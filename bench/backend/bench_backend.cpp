// Backend server throughput and latency on loopback: simple GETs, the leaderboard query over
// 100,000 stored players, and a near-empty endpoint as the baseline of the same run.
#include "backend/BackendServer.h"
#include "backend/Database.h"
#include "backend/ServerLog.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using nlohmann::json;
constexpr int playerCount = 100000;

// One server for the whole run, seeded once.
struct BenchServer {
    BenchServer() {
        backend::ServerLog::setQuiet(true);
        char pattern[] = "/tmp/tobrin-backend-bench-XXXXXX";
        dataDir = mkdtemp(pattern);
        backend::BackendSettings s;
        s.port = 0;
        s.dataDir = dataDir;
        s.rulesFile = TOBRIN_BACKEND_RULES;
        s.scryptCostLog2 = 12;
        server = std::make_unique<backend::BackendServer>(s);
        if (!server->start())
            std::abort();
        json users = json::object();
        for (int i = 0; i < playerCount; ++i) {
            // Scores spread over 0..120000 with ties, as a live leaderboard would have.
            double score = (static_cast<uint64_t>(i) * 2654435761u) % 120000;
            users["player" + std::to_string(i)] = {{"gameData",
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
        httplib::Client c("127.0.0.1", server->port());
        for (int tries = 0; tries < 100 && !c.Get("/timestamp"); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        auto signUp = c.Post("/v1/accounts:signUp?key=bench", "{\"returnSecureToken\":true}",
                             "application/json");
        json reply = json::parse(signUp->body);
        token = reply["idToken"];
        uid = reply["localId"];
        c.Put(("/users/" + uid + "/gameData.json?auth=" + token).c_str(),
              R"({"username":"BENCH","totalDistance":5})", "application/json");
    }
    ~BenchServer() {
        server->stop();
        thread.join();
        std::filesystem::remove_all(dataDir);
    }
    std::string dataDir, token, uid;
    std::unique_ptr<backend::BackendServer> server;
    std::thread thread;
};

BenchServer& bench() {
    static BenchServer s;
    return s;
}

void run(benchmark::State& state, const std::string& url) {
    httplib::Client c("127.0.0.1", bench().server->port());
    c.set_keep_alive(true);
    c.set_tcp_nodelay(true);
    std::vector<double> micros;
    micros.reserve(100000);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto res = c.Get(url.c_str());
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
        if (!res || res->status != 200) {
            state.SkipWithError("request failed");
            break;
        }
        benchmark::DoNotOptimize(res->body.data());
    }
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.counters["requests_per_s"] =
        benchmark::Counter(static_cast<double>(micros.size()), benchmark::Counter::kIsRate);
}

void BM_Backend_TimestampBaseline(benchmark::State& state) {
    run(state, "/timestamp");
}
BENCHMARK(BM_Backend_TimestampBaseline)->UseRealTime()->MinTime(2.0);

void BM_Backend_SimpleGet(benchmark::State& state) {
    run(state, "/users/" + bench().uid + "/gameData.json?auth=" + bench().token);
}
BENCHMARK(BM_Backend_SimpleGet)->UseRealTime()->MinTime(2.0);

void BM_Backend_Leaderboard100k(benchmark::State& state) {
    run(state, "/users.json?auth=" + bench().token +
                   "&orderBy=%22gameData%2FtotalDistance%22&startAt=1,%22totalDistance%22"
                   "&endAt=100000&limitToLast=11");
}
BENCHMARK(BM_Backend_Leaderboard100k)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
