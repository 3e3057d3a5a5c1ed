// Backend server throughput and latency on loopback: simple GETs, the leaderboard query over
// 100,000 stored players, and a near-empty endpoint as the baseline of the same run; durable
// writes from 16 connections, with and without group commit; the leaderboard page against a
// bare cpp-httplib server answering the same bytes.
#include "backend/BackendServer.h"
#include "backend/Database.h"
#include "backend/ServerLog.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;
constexpr int playerCount = 100000;

// One server for the whole run, seeded once.
struct BenchServer {
    BenchServer() {
        backend::ServerLog::setQuiet(true);
        // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/tobrin-backend-bench-XXXXXX";
        dataDir = mkdtemp(pattern);
        backend::BackendSettings s;
        // Port 0 leaves the choice of a free port to the system; clients take the real one from
        // server->port().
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
            // The product is computed in 64 bits, so it does not wrap. Player 1 gets 2654435761 %
            // 120000 = 35761 as total distance and 17880.5 as weekly score.
            users["player" + std::to_string(i)] = {{"gameData",
                                                    {{"username", "NAME" + std::to_string(i)},
                                                     {"email", "P" + std::to_string(i) + "@MAIL"},
                                                     {"totalDistance", score},
                                                     {"weeklyRunScore", score / 2},
                                                     {"totalGems", i % 500},
                                                     {"activeIcon", "Avatar1"}}}};
        }
        // The players go straight into the database as one write, before the server thread starts,
        // instead of as 100,000 requests.
        server->database().write(backend::Path({"users"}), backend::Database::WriteKind::Set, users,
                                 std::nullopt, nullptr);
        thread = std::thread([this] { server->run(); });
        httplib::Client c("127.0.0.1", server->port());
        // The first reply of whatever status ends the wait. Up to 100 tries with 10 ms between
        // them give the new thread about a second to start answering.
        for (int tries = 0; tries < 100 && !c.Get("/timestamp"); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The token and id from this sign-up authorise the read benchmarks; the record stored just
        // after it is the one BM_Backend_SimpleGet asks for.
        auto signUp = c.Post("/v1/accounts:signUp?key=bench", "{\"returnSecureToken\":true}",
                             "application/json");
        json reply = json::parse(signUp->body);
        token = reply["idToken"];
        uid = reply["localId"];
        c.Put(("/users/" + uid + "/gameData.json?auth=" + token).c_str(),
              R"({"username":"BENCH","totalDistance":5})", "application/json");
        secret = backend::BackendServer::operatorSecret(dataDir);
    }
    ~BenchServer() {
        // The server has to stop before the join, which waits for run() to return. The data folder
        // goes only after that thread has ended.
        server->stop();
        thread.join();
        std::filesystem::remove_all(dataDir);
    }
    std::string dataDir, token, uid, secret;
    std::unique_ptr<backend::BackendServer> server;
    std::thread thread;
};

// The server is built and seeded on the first call. Each benchmark makes that call before its
// timed loop, so the seeding is not part of a measurement.
BenchServer& bench() {
    static BenchServer s;
    return s;
}

// Sends the same GET over one kept-alive connection and times each request itself, because
// percentiles need the single values. With TCP_NODELAY on, small requests are not held back to be
// merged, which would show up as latency.
void run(benchmark::State& state, const std::string& url) {
    httplib::Client c("127.0.0.1", bench().server->port());
    c.set_keep_alive(true);
    c.set_tcp_nodelay(true);
    std::vector<double> micros;
    // Keeps the vector from reallocating inside the timed loop for the first 100,000 samples.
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
    // With no samples the percentile lookups below would read past the end of an empty vector.
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    // With 200 sorted samples p50 is index 100 and p99 is index 200 * 99 / 100 = 198; a single
    // sample serves as both.
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.counters["requests_per_s"] =
        benchmark::Counter(static_cast<double>(micros.size()), benchmark::Counter::kIsRate);
}

void BM_Backend_TimestampBaseline(benchmark::State& state) {
    run(state, "/timestamp");
}
// Wall time is used because the work is done in the server's threads while this one mostly waits;
// its own CPU time would leave that out.
BENCHMARK(BM_Backend_TimestampBaseline)->UseRealTime()->MinTime(2.0);

void BM_Backend_SimpleGet(benchmark::State& state) {
    run(state, "/users/" + bench().uid + "/gameData.json?auth=" + bench().token);
}
BENCHMARK(BM_Backend_SimpleGet)->UseRealTime()->MinTime(2.0);

// Decoded, the query orders by "gameData/totalDistance", runs from 1 to 100000 and keeps the last
// 11 entries of that ascending order, which are the highest scores in the range.
std::string leaderboardUrl() {
    return "/users.json?auth=" + bench().token +
           "&orderBy=%22gameData%2FtotalDistance%22&startAt=1,%22totalDistance%22"
           "&endAt=100000&limitToLast=11";
}

void BM_Backend_Leaderboard100k(benchmark::State& state) {
    run(state, leaderboardUrl());
}
BENCHMARK(BM_Backend_Leaderboard100k)->UseRealTime()->MinTime(2.0);

// 16 keep-alive connections each writing `perConnection` values one after another; the seconds
// it took. Each answer comes only once the value is on disk.
double writeBurst(std::vector<httplib::Client>& clients, int perConnection, int round,
                  std::atomic<int>& failed) {
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> writers;
    // One thread per connection: `w` is captured by value so that each thread keeps to its own
    // client. The other captures are references, which hold because all threads are joined before
    // the function returns.
    for (size_t w = 0; w < clients.size(); ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < perConnection; ++i) {
                // Writer 3's value 7 goes to /bench/w3/7, so no two writers share a key. Later
                // rounds overwrite the same keys with a new round number, so the stored data does
                // not grow.
                std::string url = "/bench/w" + std::to_string(w) + "/" + std::to_string(i) +
                                  ".json?auth=" + bench().secret;
                auto res = clients[w].Put(url, std::to_string(round), "application/json");
                if (!res || res->status != 200)
                    ++failed;
            }
        });
    }
    for (std::thread& t : writers)
        t.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Durable writes per second at 16 connections through group commit, and the same load with one
// transaction and one sync per write (the server before group commit) in the same run.
void BM_DurableWrites16(benchmark::State& state) {
    constexpr int connections = 16, perConnection = 100;
    std::vector<httplib::Client> clients;
    // The clients live outside the loop, so their connections can stay open from one burst to the
    // next.
    clients.reserve(connections);
    for (int i = 0; i < connections; ++i) {
        clients.emplace_back("127.0.0.1", bench().server->port());
        clients.back().set_keep_alive(true);
        clients.back().set_tcp_nodelay(true);
    }
    backend::Database& db = bench().server->database();
    std::atomic<int> failed{0};
    double grouped = 0, single = 0;
    int round = 0;
    for (auto _ : state) {
        // Both modes run in each iteration, so a slow spell of the disk or the machine tends to
        // touch both. The batch size changes only between bursts, when all writers have been
        // joined.
        db.setMaxBatch(256);
        grouped += writeBurst(clients, perConnection, ++round, failed);
        db.setMaxBatch(1);
        single += writeBurst(clients, perConnection, ++round, failed);
    }
    // The server is shared by the whole program, so it is left with grouping on for whatever runs
    // next.
    db.setMaxBatch(256);
    if (failed > 0)
        state.SkipWithError("a write failed");
    // This is the count for one mode, 16 * 100 = 1600 per iteration. If one iteration takes 0.5 s
    // grouped and 2 s single, the rates are 3200 and 800 per second and the speedup is 4.
    double writes = static_cast<double>(state.iterations()) * connections * perConnection;
    state.counters["writes_per_s"] = writes / grouped;
    state.counters["one_sync_each_per_s"] = writes / single;
    state.counters["speedup"] = single / grouped;
}
BENCHMARK(BM_DurableWrites16)->UseRealTime()->MinTime(3.0);

// The leaderboard page against a bare cpp-httplib server answering the very same bytes, asked
// in turn on two keep-alive connections in the same run.
void BM_LeaderboardPageVsBare(benchmark::State& state) {
    httplib::Client page("127.0.0.1", bench().server->port());
    page.set_keep_alive(true);
    page.set_tcp_nodelay(true);
    const std::string url = leaderboardUrl();
    auto first = page.Get(url);
    if (!first || first->status != 200) {
        state.SkipWithError("leaderboard request failed");
        return;
    }
    // The bare server's handler holds references to these two strings, so they must live until its
    // thread has been joined.
    const std::string bytes = first->body;
    const std::string type = first->get_header_value("Content-Type");
    httplib::Server bare;
    bare.set_tcp_nodelay(true);
    bare.Get("/page", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(bytes, type);
    });
    // Binding first makes the port known before the thread starts; listen_after_bind() then
    // blocks, which is why it needs a thread of its own.
    int port = bare.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { bare.listen_after_bind(); });
    for (int tries = 0; tries < 1000 && !bare.is_running(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    httplib::Client plain("127.0.0.1", port);
    plain.set_keep_alive(true);
    plain.set_tcp_nodelay(true);
    double pageSeconds = 0, bareSeconds = 0;
    bool ok = true;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto a = page.Get(url);
        auto t1 = std::chrono::steady_clock::now();
        auto b = plain.Get("/page");
        auto t2 = std::chrono::steady_clock::now();
        // Only the lengths of the bodies are compared, which is enough to notice a page that has
        // grown or shrunk since `bytes` was taken.
        if (!a || !b || a->status != 200 || b->status != 200 || a->body.size() != b->body.size()) {
            ok = false;
            break;
        }
        pageSeconds += std::chrono::duration<double>(t1 - t0).count();
        bareSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // Failures inside the loop set a flag and break instead of returning, so that this point is
    // reached: destroying a thread that is still joinable ends the program.
    bare.stop();
    serving.join();
    if (!ok) {
        state.SkipWithError("request failed");
        return;
    }
    double n = static_cast<double>(state.iterations());
    state.counters["page_per_s"] = n / pageSeconds;
    state.counters["bare_per_s"] = n / bareSeconds;
    // The bare server's time over the page's: 0.5 ms against 2 ms gives 0.25, and 1 would mean
    // that the page costs no more than sending its bytes.
    state.counters["ratio"] = bareSeconds / pageSeconds;
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_LeaderboardPageVsBare)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
