// The database's write path in-process: writes that arrive together share one transaction,
// yet each is checked, answered and kept on its own.
#include "backend/Database.h"
#include "backend/ServerLog.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <thread>

namespace backend::test {
namespace {

using nlohmann::json;
using Kind = Database::WriteKind;
using Outcome = Database::Outcome;

// A write check that holds the writer thread until released, so that the writes sent meanwhile
// queue up and go into one batch.
class Gate {
public:
    // The lambda captures this, so the gate has to outlive the write that carries it. It returns
    // true in the end, which means the gated write goes through like any other and its value is
    // stored.
    Database::WriteCheck check() {
        return [this](const Database::View&, const std::vector<Database::Change>&) {
            std::unique_lock lock(mutex_);
            entered_ = true;
            changed_.notify_all();
            // The predicate is tested before sleeping, so an open() that came first is not missed.
            // Waiting gives up the mutex, which is what lets waitEntered() and open() take it
            // while the writer is held here.
            changed_.wait(lock, [this] { return open_; });
            return true;
        };
    }
    // Once this returns the writer is inside the check, so a write sent afterwards has to queue
    // behind the gated one.
    void waitEntered() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return entered_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false, open_ = false;
};

// Gives each test a database in a temporary folder of its own. The file name is kept so that a
// test can close and reopen the database and compare what reached the disk, not just what is in
// memory.
class GroupCommit : public ::testing::Test {
protected:
    void SetUp() override {
        ServerLog::setQuiet(true);
        // mkdtemp fills in the six X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/tobrin-group-commit-XXXXXX";
        dir_ = mkdtemp(pattern);
        file_ = dir_ + "/database.sqlite";
        ASSERT_TRUE(db_.open(file_, {}));
    }
    void TearDown() override {
        // Closed before the folder is removed, so that SQLite does not hold files whose directory
        // has gone.
        db_.close();
        std::filesystem::remove_all(dir_);
        ServerLog::setQuiet(false);
    }
    // The call returns only with the write's result, so a write meant to wait behind the gate
    // needs a thread of its own. The parsed path is dereferenced unchecked: pass only valid paths.
    Database::WriteResult set(const std::string& path, const json& value,
                              const Database::WriteCheck& allow = nullptr,
                              const std::optional<std::string>& ifMatch = std::nullopt) {
        return db_.write(*Path::parse(path), Kind::Set, value, ifMatch, allow);
    }
    // An absent node comes back as JSON null, so comparing with nullptr means that nothing is
    // stored there. The node is copied out while the view is still alive.
    json stored(const std::string& path) {
        auto view = db_.view();
        const json* node = view.find(*Path::parse(path));
        return node ? *node : json(nullptr);
    }
    // Sends `writes` on threads of their own while a gated write holds the writer, then lets
    // them all through together.
    template <typename Write>
    void batched(int writes, Write write) {
        // The order matters: the gated write must be inside its check before the other threads
        // start, or one of them could reach the writer first and be committed without the rest.
        Gate gate;
        std::thread first([&] { set("/gate", 1, gate.check()); });
        gate.waitEntered();
        std::vector<std::thread> threads;
        // Each thread copies i, because the loop variable moves on. The write callable can be
        // taken by reference, since all threads are joined before this function returns.
        for (int i = 0; i < writes; ++i)
            threads.emplace_back([&write, i] { write(i); });
        // Nothing to wait on but time: the writes are in the queue once their threads block.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gate.open();
        first.join();
        for (std::thread& t : threads)
            t.join();
    }
    std::string dir_, file_;
    Database db_;
};

TEST_F(GroupCommit, AWriteRefusedInABatchFailsAloneAndTheOthersAreStored) {
    auto deny = [](const Database::View&, const std::vector<Database::Change>&) { return false; };
    struct Case {
        const char* path;
        json value;
        Database::WriteCheck allow;
        std::optional<std::string> ifMatch;
        Outcome outcome;
    };
    // One refusal of each sort sits between writes that succeed: a key with a dot, a check that
    // says no, and a tag that does not match. "/f" passes its precondition because nothing is
    // stored there yet, which is what "null_etag" stands for.
    std::vector<Case> cases = {
        {"/a", 1, nullptr, std::nullopt, Outcome::Done},
        {"/b", {{"bad.key", 1}}, nullptr, std::nullopt, Outcome::Invalid},
        {"/c", 3, deny, std::nullopt, Outcome::Denied},
        {"/d", 4, nullptr, std::string("not-the-tag"), Outcome::PreconditionFailed},
        {"/e", {{"x", 5}}, nullptr, std::nullopt, Outcome::Done},
        {"/f", 6, nullptr, std::string("null_etag"), Outcome::Done},
    };
    // Sized beforehand so that each thread fills its own element and no lock is needed.
    std::vector<Database::WriteResult> results(cases.size());
    batched(static_cast<int>(cases.size()), [&](int i) {
        const Case& c = cases[i];
        results[i] = set(c.path, c.value, c.allow, c.ifMatch);
    });
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(results[i].outcome, cases[i].outcome)
            << cases[i].path << ": " << results[i].error;
    EXPECT_EQ(stored("/a"), 1);
    EXPECT_EQ(stored("/b"), nullptr);
    EXPECT_EQ(stored("/c"), nullptr);
    EXPECT_EQ(stored("/d"), nullptr);
    EXPECT_EQ(stored("/e"), json({{"x", 5}}));
    EXPECT_EQ(stored("/f"), 6);
    // Reopening reads the tree back from the file. The root must hold exactly the gate's value and
    // the three accepted writes, so a trace of a refused one would show here.
    db_.close();
    ASSERT_TRUE(db_.open(file_, {}));
    EXPECT_EQ(stored("/"), json({{"gate", 1}, {"a", 1}, {"e", {{"x", 5}}}, {"f", 6}}));
}

TEST_F(GroupCommit, EachWriteInABatchSeesTheOnesBeforeIt) {
    // The new value depends on the stored one, so a write computed from the state before the batch
    // would repeat a number. The first increment finds no count and gives 1.
    const json increment = {{".sv", {{"increment", 1}}}};
    constexpr int writers = 8, each = 10;
    std::vector<std::vector<int64_t>> seen(writers);
    batched(writers, [&](int w) {
        for (int i = 0; i < each; ++i) {
            auto r = db_.write(Path({"count"}), Kind::Set, increment, std::nullopt, nullptr);
            ASSERT_EQ(r.outcome, Outcome::Done);
            seen[w].push_back(r.body.get<int64_t>());
        }
    });
    std::vector<int64_t> all;
    for (auto& s : seen)
        all.insert(all.end(), s.begin(), s.end());
    // The 80 results must be exactly 1 to 80 in some order. If two writes both got 5, the sorted
    // list would hold 5 at index 4 and again at index 5, where 6 is expected.
    std::sort(all.begin(), all.end());
    for (int i = 0; i < writers * each; ++i)
        ASSERT_EQ(all[i], i + 1) << "two writes saw the same count";
    db_.close();
    ASSERT_TRUE(db_.open(file_, {}));
    EXPECT_EQ(stored("/count"), writers * each);
}

TEST_F(GroupCommit, PushesAreAnnouncedInTheOrderOfTheirKeys) {
    std::vector<std::string> announced;
    // The filter keeps only direct children of "/log"; the gate's own event has a path of one part
    // and is left out.
    int id = db_.subscribe([&](const Database::Event& e) {
        if (e.path.size() == 2 && e.path[0] == "log")
            announced.push_back(e.path[1]);
    });
    batched(16, [&](int i) {
        auto r = db_.write(Path({"log"}), Kind::Push, i, std::nullopt, nullptr);
        EXPECT_EQ(r.outcome, Outcome::Done);
    });
    db_.unsubscribe(id);
    // The writers have been joined by now, so the test also relies on each push being announced
    // before its write is answered.
    ASSERT_EQ(announced.size(), 16u);
    // The threads reach the queue in no fixed order, so the keys are compared with each other and
    // not with the numbers pushed.
    EXPECT_TRUE(std::is_sorted(announced.begin(), announced.end()));
}

TEST_F(GroupCommit, AWriteFromAListenerIsRefusedInsteadOfWaitingForever) {
    Database::WriteResult inner;
    // The listener runs while the outer write is still being handled, so a nested write that
    // waited for its turn would wait for itself. It is answered with StorageFailed instead, and
    // the outer write still succeeds. The path test keeps the listener from reacting to other
    // events.
    int id = db_.subscribe([&](const Database::Event& e) {
        if (e.path == Path({"outer"}))
            inner = set("/inner", 1);
    });
    EXPECT_EQ(set("/outer", 1).outcome, Outcome::Done);
    db_.unsubscribe(id);
    EXPECT_EQ(inner.outcome, Outcome::StorageFailed);
    EXPECT_EQ(stored("/inner"), nullptr);
}

TEST_F(GroupCommit, AnAnsweredWriteIsAlreadyInTheFile) {
    // Counts failed writes as well as rows that could not be read back, from all eight threads,
    // hence the atomic.
    std::atomic<int> missing{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < 8; ++w) {
        threads.emplace_back([&, w] {
            sqlite3* reader = nullptr;
            // A second connection sees only committed data, so finding the row right after set()
            // returns shows that the answer came after the commit. Each thread has its own
            // connection and statement.
            sqlite3_open_v2(file_.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(reader, "SELECT value FROM nodes WHERE path = ?1", -1, &stmt,
                               nullptr);
            for (int i = 0; i < 25; ++i) {
                // The table's paths have no leading slash, for example "w3/7", while set() is
                // given "/w3/7".
                std::string key = "w" + std::to_string(w) + "/" + std::to_string(i);
                if (set("/" + key, i).outcome != Outcome::Done) {
                    ++missing;
                    continue;
                }
                // A statement that has been stepped must be reset before it can be bound again.
                // The reset also ends its last read, so the next step can see rows committed
                // since.
                sqlite3_reset(stmt);
                sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(stmt) != SQLITE_ROW || sqlite3_column_int(stmt, 0) != i)
                    ++missing;
            }
            // sqlite3_close refuses to close a connection that still has unfinalized statements,
            // so the order is fixed.
            sqlite3_finalize(stmt);
            sqlite3_close(reader);
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(missing, 0) << "a write was answered before another connection could read it";
}

TEST_F(GroupCommit, ClosingStoresTheWritesAlreadyWaiting) {
    Gate gate;
    std::thread first([&] { set("/gate", 1, gate.check()); });
    gate.waitEntered();
    std::vector<Database::WriteResult> results(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { results[i] = set("/q/" + std::to_string(i), i); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Closing runs on a thread of its own because the writer is still held by the gate, which this
    // test opens only further down.
    std::thread closing([&] { db_.close(); });
    // Once closing has begun, new writes are turned away at once; a probe sent before that
    // waits in the queue with the others.
    std::vector<std::future<Database::WriteResult>> probes;
    bool turnedAway = false;
    // At most 200 probes of 20 ms each, about four seconds. A probe that is still waiting after 20
    // ms was queued, so another is sent; one that is ready with StorageFailed shows that closing
    // has begun and the gate may open.
    for (int tries = 0; tries < 200 && !turnedAway; ++tries) {
        probes.push_back(std::async(std::launch::async, [&] { return set("/late", 1); }));
        turnedAway =
            probes.back().wait_for(std::chrono::milliseconds(20)) == std::future_status::ready &&
            probes.back().get().outcome == Outcome::StorageFailed;
    }
    EXPECT_TRUE(turnedAway);
    gate.open();
    first.join();
    for (std::thread& t : threads)
        t.join();
    closing.join();
    // get() in the loop above used up the future of each probe that was ready, and waiting on such
    // a future is not allowed, so only the valid ones are waited for. What "/late" holds is not
    // checked, as an early probe may have been stored.
    for (auto& probe : probes)
        if (probe.valid())
            probe.wait();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(results[i].outcome, Outcome::Done) << i;
    ASSERT_TRUE(db_.open(file_, {}));
    json q = stored("/q");
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(q[std::to_string(i)], i) << "write " << i << " queued before closing was lost";
}

TEST_F(GroupCommit, AWriteTheDiskCannotTakeFailsAloneInItsBatch) {
    // A first write gives the database files their working size before they are measured. The
    // limit counts for each file separately, so the larger of the database and its write-ahead log
    // is the base.
    ASSERT_EQ(set("/warm", 1).outcome, Outcome::Done);
    namespace fs = std::filesystem;
    uintmax_t largest = fs::file_size(file_);
    if (fs::exists(file_ + "-wal"))
        largest = std::max(largest, fs::file_size(file_ + "-wal"));
    // Files may grow only a little further, as on a disk that is nearly full; a write past the
    // limit fails instead of ending the process.
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    rlimit limited = before;
    // The room left is 256 KiB: plenty for the small writes, far too little for "/big", whose
    // 2,000 strings of 1,000 characters come to about 2 MB.
    limited.rlim_cur = largest + 256 * 1024;
    // By default SIGXFSZ ends the process. When it is ignored, the write call returns an error
    // instead, which SQLite can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    json big = json::object();
    for (int i = 0; i < 2000; ++i)
        big["k" + std::to_string(i)] = std::string(1000, 'x');
    std::vector<Database::WriteResult> results(5);
    batched(5, [&](int i) {
        results[i] = i == 2 ? set("/big", big) : set("/small/" + std::to_string(i), i);
    });
    ::setrlimit(RLIMIT_FSIZE, &before);
    // Limit and handler are back in place before the first result is checked, so neither the
    // test's output nor the reopening below runs under them.
    std::signal(SIGXFSZ, oldHandler);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(results[i].outcome, i == 2 ? Outcome::StorageFailed : Outcome::Done) << i;
    EXPECT_EQ(stored("/big"), nullptr) << "a write that was not stored is still in the tree";
    // Key "2" is missing because the write with i == 2 was the big one.
    EXPECT_EQ(stored("/small"), json({{"0", 0}, {"1", 1}, {"3", 3}, {"4", 4}}));
    db_.close();
    ASSERT_TRUE(db_.open(file_, {}));
    EXPECT_EQ(stored("/big"), nullptr);
    EXPECT_EQ(stored("/small"), json({{"0", 0}, {"1", 1}, {"3", 3}, {"4", 4}}));
    EXPECT_EQ(stored("/gate"), 1);
}

}  // namespace
}  // namespace backend::test
