#pragma once
#include "backend/NodeOrder.h"
#include "backend/Path.h"
#include "backend/Query.h"
#include "backend/TreeStore.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

namespace backend {

// The JSON tree held in memory over its durable store, with the materialised child indexes
// the rules ask for and the change feed that live streams listen to. Writes go through one
// writer thread that takes every write waiting, stores them in one transaction with one sync,
// and only then answers each: many writers share the cost of a sync.
class Database {
public:
    // One location whose children are kept sorted by `name` (".value" or a child path).
    struct IndexSpec {
        Path location;
        std::string name;
    };
    enum class WriteKind { Set, Update, Push };
    // A committed change as the streams see it: data in output form.
    struct Event {
        Path path;
        bool patch = false;
        nlohmann::json data;
    };
    // One location replaced by the write (value in stored form; null removes).
    struct Change {
        Path path;
        nlohmann::json value;
    };
    enum class Outcome { Done, Invalid, Denied, PreconditionFailed, StorageFailed };
    struct WriteResult {
        Outcome outcome = Outcome::Done;
        std::string error;
        nlohmann::json body;  // echo, push name, or the current value on a failed condition
        std::string etag;     // of the value now at the path
    };

    // A consistent read-only look at the tree, holding the shared lock while alive.
    class View {
    public:
        const nlohmann::json* find(const Path& path) const;
        // The keys of the location's children that the query selects, in query order.
        std::vector<std::string> select(const Path& location, const Query& query) const;

    private:
        friend class Database;
        explicit View(const Database& db) : db_(db), lock_(db.mutex_) {}
        // For checks that run while the writer already holds the lock.
        View(const Database& db, std::defer_lock_t) : db_(db), lock_(db.mutex_, std::defer_lock) {}
        const Database& db_;
        std::shared_lock<std::shared_mutex> lock_;
    };
    using WriteCheck = std::function<bool(const View&, const std::vector<Change>&)>;

    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool open(const std::string& file, std::vector<IndexSpec> indexes);
    // Stores every write already waiting, then closes; later writes fail as StorageFailed.
    void close();

    View view() const { return View(*this); }
    // Returns once the write is on disk (or refused). Writes are made in the order they arrive;
    // `allow` runs on the writer thread with the tree as the writes before this one left it.
    WriteResult write(const Path& path, WriteKind kind, const nlohmann::json& body,
                      const std::optional<std::string>& ifMatch, const WriteCheck& allow);
    // At most this many writes share one transaction (1: one sync per write).
    void setMaxBatch(size_t writes);

    // Listeners run on the writer thread with the tree held: they must not write.
    int subscribe(std::function<void(const Event&)> listener);
    void unsubscribe(int id);

    // Stored form (arrays as integer-keyed objects) to the form clients read.
    static nlohmann::json toOutput(const nlohmann::json& stored);
    // Client value to the stored form: arrays become objects, nulls and empty objects vanish,
    // server values resolve. Empty `error` means success.
    nlohmann::json toStored(const nlohmann::json& value, const nlohmann::json* current,
                            size_t depth, std::string& error) const;
    static std::string etagOf(const nlohmann::json& output);
    std::string pushKey();

private:
    struct Pending;
    // What a change replaced, to put back when its transaction fails.
    struct Undo {
        Path path;
        nlohmann::json before;
    };
    struct Index {
        Path location;
        Query order;
        std::set<OrderEntry, OrderEntryLess> sorted;
        std::map<std::string, OrderEntry> byKey;
    };
    void setAt(const Path& path, nlohmann::json value);
    const nlohmann::json* findLocked(const Path& path) const;
    void rebuild(Index& index);
    void refresh(Index& index, const std::string& key);
    void updateIndexes(const Path& changed);
    Undo undoFor(const Path& path) const;
    void writeLoop();
    // Runs the batch in one transaction; false when storing failed, with the tree as before.
    bool runBatch(const std::vector<Pending*>& batch);
    // Checks one write against the tree; false with its outcome set when it is refused.
    bool check(Pending& p, std::vector<Change>& changes);
    void commitBatch(const std::vector<Pending*>& batch);

    mutable std::shared_mutex mutex_;
    nlohmann::json root_;
    TreeStore store_;
    std::vector<std::unique_ptr<Index>> indexes_;
    std::mutex listenersMutex_;
    std::map<int, std::function<void(const Event&)>> listeners_;
    int nextListener_ = 1;
    std::mutex queueMutex_;
    std::condition_variable queued_;
    std::deque<Pending*> queue_;
    bool accepting_ = false;
    size_t maxBatch_ = 256;
    std::thread writer_;
    std::atomic<std::thread::id> writerId_{};
    std::mutex pushMutex_;
    int64_t lastPushTime_ = 0;
    std::string lastPushRandom_;
};

}  // namespace backend
