// The write path: callers queue their writes and wait; one writer thread takes what is waiting,
// checks and stores each in turn in one transaction, syncs once, then answers them all.
#include "backend/Database.h"

#include "backend/ServerLog.h"

#include <algorithm>

namespace backend {

using nlohmann::json;

namespace {

size_t valueDepth(const json& value) {
    if (!value.is_object())
        return 0;
    size_t deepest = 0;
    for (const auto& child : value)
        deepest = std::max(deepest, valueDepth(child));
    return deepest + 1;
}

}  // namespace

// One queued write. It lives on the caller's stack: the caller waits until `done`.
struct Database::Pending {
    const Path* path = nullptr;
    WriteKind kind = WriteKind::Set;
    const json* body = nullptr;
    const std::optional<std::string>* ifMatch = nullptr;
    const WriteCheck* allow = nullptr;
    std::vector<std::pair<Path, json>> requested;
    std::string pushed;
    WriteResult result;
    Event event;
    bool publish = false;
    bool done = false;
    // Its own, so that answering a batch wakes only the writers in it.
    std::condition_variable answered;
};

void Database::setMaxBatch(size_t writes) {
    std::lock_guard queue(queueMutex_);
    maxBatch_ = std::max<size_t>(1, writes);
}

Database::WriteResult Database::write(const Path& path, WriteKind kind, const json& body,
                                      const std::optional<std::string>& ifMatch,
                                      const WriteCheck& allow) {
    Pending p;
    p.path = &path;
    p.kind = kind;
    p.body = &body;
    p.ifMatch = &ifMatch;
    p.allow = &allow;
    WriteResult& result = p.result;
    // The shape of an update is checked here, off the writer thread: it needs no tree.
    if (kind == WriteKind::Update) {
        if (!body.is_object()) {
            result.outcome = Outcome::Invalid;
            result.error = "Invalid data; couldn't parse JSON object. An update must be an object.";
            return result;
        }
        for (auto it = body.begin(); it != body.end(); ++it) {
            std::optional<Path> sub = Path::parse(it.key(), &result.error);
            if (!sub || sub->isRoot()) {
                result.outcome = Outcome::Invalid;
                if (result.error.empty())
                    result.error = "Invalid data; couldn't parse JSON object. Empty key.";
                return result;
            }
            p.requested.emplace_back(path.join(*sub), it.value());
        }
        // Sorted by segments, a path's descendants follow it directly, so comparing
        // neighbours finds every overlap in n log n.
        std::vector<const Path*> sorted;
        sorted.reserve(p.requested.size());
        for (const auto& r : p.requested)
            sorted.push_back(&r.first);
        std::sort(sorted.begin(), sorted.end(),
                  [](const Path* a, const Path* b) { return a->segments() < b->segments(); });
        for (size_t i = 1; i < sorted.size(); ++i)
            if (sorted[i - 1]->contains(*sorted[i])) {
                result.outcome = Outcome::Invalid;
                result.error = "Invalid data; an update path is an ancestor of another.";
                return result;
            }
    } else if (kind == WriteKind::Set) {
        p.requested.emplace_back(path, body);
    }
    if (std::this_thread::get_id() == writerId_.load()) {
        // From a write check or a listener: waiting on the writer thread would never end.
        ServerLog::error("database: a write made while another is stored was refused");
        result.outcome = Outcome::StorageFailed;
        result.error = "Internal server error.";
        return result;
    }
    {
        std::unique_lock queue(queueMutex_);
        if (!accepting_) {
            result.outcome = Outcome::StorageFailed;
            result.error = "Internal server error.";
            return result;
        }
        queue_.push_back(&p);
    }
    queued_.notify_one();
    std::unique_lock queue(queueMutex_);
    p.answered.wait(queue, [&p] { return p.done; });
    queue.unlock();
    if (result.outcome == Outcome::Done && kind != WriteKind::Update)
        result.etag = etagOf(p.event.data);
    return std::move(p.result);
}

void Database::writeLoop() {
    writerId_ = std::this_thread::get_id();
    std::vector<Pending*> batch;
    for (;;) {
        batch.clear();
        {
            std::unique_lock queue(queueMutex_);
            queued_.wait(queue, [this] { return !queue_.empty() || !accepting_; });
            // Closing: what is already queued is still stored and answered.
            if (queue_.empty())
                return;
            while (!queue_.empty() && batch.size() < maxBatch_) {
                batch.push_back(queue_.front());
                queue_.pop_front();
            }
        }
        commitBatch(batch);
        std::lock_guard queue(queueMutex_);
        for (Pending* p : batch) {
            p->done = true;
            // Under the lock: once `done` is seen, the caller may return and take `p` with it.
            p->answered.notify_one();
        }
    }
}

void Database::commitBatch(const std::vector<Pending*>& batch) {
    std::unique_lock lock(mutex_);
    for (Pending* p : batch) {
        // Keys are made here so that pushes sort in the order they are stored.
        if (p->kind == WriteKind::Push && p->pushed.empty()) {
            p->pushed = pushKey();
            p->requested.emplace_back(p->path->child(p->pushed), *p->body);
        }
    }
    if (!runBatch(batch)) {
        // One write the store cannot take (a full disk) must not fail the others: each is
        // tried again in a transaction of its own.
        for (Pending* p : batch) {
            if (batch.size() > 1 && runBatch({p}))
                continue;
            p->publish = false;
            p->result = {};
            p->result.outcome = Outcome::StorageFailed;
            p->result.error = "Internal server error.";
        }
    }
    // Events go out in commit order while the tree is still held, so a stream that reads the
    // tree when it starts sees each change once.
    std::lock_guard listenersLock(listenersMutex_);
    for (Pending* p : batch)
        if (p->publish)
            for (auto& [id, listener] : listeners_)
                listener(p->event);
}

bool Database::check(Pending& p, std::vector<Change>& changes) {
    WriteResult& result = p.result;
    for (auto& [at, value] : p.requested) {
        std::string error;
        json stored = toStored(value, findLocked(at), 0, error);
        if (error.empty() && at.size() + valueDepth(stored) > Path::maxDepth)
            error = "Data is nested too deeply";
        if (!error.empty()) {
            result.outcome = Outcome::Invalid;
            result.error = error;
            return false;
        }
        changes.push_back({at, std::move(stored)});
    }
    // The rules come first: a refused write learns nothing of the stored value.
    if (*p.allow && !(*p.allow)(View(*this, std::defer_lock), changes)) {
        result.outcome = Outcome::Denied;
        return false;
    }
    if (*p.ifMatch) {
        const json* current = findLocked(*p.path);
        json currentOut = current ? toOutput(*current) : json(nullptr);
        std::string currentTag = etagOf(currentOut);
        const std::string& wanted = **p.ifMatch;
        bool matches = wanted == "null_etag" ? current == nullptr : wanted == currentTag;
        if (!matches) {
            result.outcome = Outcome::PreconditionFailed;
            result.body = std::move(currentOut);
            result.etag = currentTag;
            return false;
        }
    }
    return true;
}

Database::Undo Database::undoFor(const Path& path) const {
    // setAt turns a missing or leaf ancestor into an object: the undo starts at the first such
    // ancestor, or at the path itself when every ancestor is an object already.
    if (!root_.is_object())
        return {Path(), root_};
    const json* at = &root_;
    std::vector<std::string> prefix;
    for (size_t i = 0; i < path.size(); ++i) {
        prefix.push_back(path[i]);
        auto it = at->find(path[i]);
        if (it == at->end())
            return {Path(prefix), nullptr};
        at = &*it;
        if (i + 1 < path.size() && !at->is_object())
            return {Path(prefix), *at};
    }
    return {path, *at};
}

bool Database::runBatch(const std::vector<Pending*>& batch) {
    std::vector<Undo> undo;
    bool inTransaction = false;
    auto fail = [&] {
        store_.rollback();
        for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
            setAt(it->path, std::move(it->before));
            updateIndexes(it->path);
        }
        return false;
    };
    for (Pending* p : batch) {
        p->result = {};
        p->publish = false;
        std::vector<Change> changes;
        if (!check(*p, changes))
            continue;
        if (!inTransaction && !store_.begin())
            return fail();
        inTransaction = true;
        std::vector<std::pair<Path, json>> commits;
        commits.reserve(changes.size());
        for (const Change& c : changes)
            commits.emplace_back(c.path, c.value);
        if (!store_.put(commits))
            return fail();
        // The tree changes at once, so that the next write in the batch is checked against
        // it; readers see nothing until the lock goes, after the sync.
        for (Change& c : changes) {
            undo.push_back(undoFor(c.path));
            setAt(c.path, c.value);
            updateIndexes(c.path);
        }
        WriteResult& result = p->result;
        Event& event = p->event;
        const Path& path = *p->path;
        event.path = path;
        event.patch = false;
        if (p->kind == WriteKind::Update) {
            event.patch = true;
            event.data = json::object();
            for (const Change& c : changes)
                event.data[path.relative(c.path).storageKey()] = toOutput(c.value);
            result.body = event.data;
        } else {
            event.path = changes[0].path;
            event.data = toOutput(changes[0].value);
            result.body = p->kind == WriteKind::Push ? json{{"name", p->pushed}} : event.data;
        }
        // A set or a push leaves at its path exactly the value announced: its tag is made by
        // the caller, off this thread. An update's path holds more than the patch.
        if (p->kind == WriteKind::Update) {
            const json* now = findLocked(path);
            result.etag = etagOf(now ? toOutput(*now) : json(nullptr));
        }
        p->publish = true;
    }
    if (inTransaction && !store_.commit())
        return fail();
    return true;
}

}  // namespace backend
