/*
 * Holds the whole database as one JSON tree in memory, with sorted indexes beside it and a store
 * behind it. Opening loads the tree, builds the indexes and then starts the writer thread; closing
 * stops that thread before the store. Incoming values pass through toStored, go into the tree with
 * setAt and are followed by updateIndexes, while toOutput turns stored values back into the form
 * clients see. The tree and index helpers take no lock themselves, so their callers must hold
 * `mutex_`; the write queue, push keys and listeners have their own locks.
 */
#include "backend/Database.h"

#include "backend/Crypto.h"
#include "backend/ServerLog.h"

#include <algorithm>
#include <chrono>

namespace backend {

using nlohmann::json;

namespace {

// The characters stand in ascending byte order, so comparing two keys as strings gives the same
// order as comparing their digits.
const char pushAlphabet[] = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Accepts only the plain decimal form: "0" and "12" pass, "01" does not. The limit of 9 digits
// keeps std::stoul within range.
bool isArrayIndex(const std::string& key, size_t& index) {
    if (key.empty() || key.size() > 9 || (key.size() > 1 && key[0] == '0'))
        return false;
    for (char c : key)
        if (c < '0' || c > '9')
            return false;
    index = std::stoul(key);
    return true;
}

}  // namespace

bool Database::open(const std::string& file, std::vector<IndexSpec> indexes) {
    // Must come before the lock, as close() takes `mutex_` too. It also joins any earlier writer,
    // because assigning over a running std::thread ends the program.
    close();
    std::unique_lock lock(mutex_);
    if (!store_.open(file))
        return false;
    root_ = store_.load();
    indexes_.clear();
    for (IndexSpec& wanted : indexes) {
        std::string error;
        // The order is built by the query parser itself, so an index and a query that name the
        // same child compare alike. The parser expects JSON text, which is why dump() puts quotes
        // around the name.
        std::multimap<std::string, std::string> params{
            {"orderBy", json(wanted.name == ".value" ? "$value" : wanted.name).dump()}};
        std::optional<Query> order = Query::parse(params, error);
        if (!order) {
            ServerLog::warning("index " + wanted.name + " at " + wanted.location.toString() +
                               " ignored: " + error);
            // A bad index is skipped with a warning and does not stop the server from opening.
            continue;
        }
        auto index = std::make_unique<Index>(
            Index{wanted.location,
                  *order,
                  std::set<OrderEntry, OrderEntryLess>(OrderEntryLess{false}),
                  {}});
        rebuild(*index);
        indexes_.push_back(std::move(index));
    }
    // writeLoop returns when the queue is empty and `accepting_` is false, so the flag must be set
    // before the new thread can look at it. Holding the queue lock ensures that.
    std::lock_guard queue(queueMutex_);
    accepting_ = true;
    writer_ = std::thread([this] { writeLoop(); });
    return true;
}

Database::~Database() {
    close();
}

// May be called again when already closed. It must not run on the writer thread, which would then
// wait for itself.
void Database::close() {
    {
        std::lock_guard queue(queueMutex_);
        accepting_ = false;
    }
    queued_.notify_all();
    // The writer first stores and answers what is already queued, and needs `mutex_` for that.
    // Taking the lock before this join would deadlock.
    if (writer_.joinable())
        writer_.join();
    std::unique_lock lock(mutex_);
    store_.close();
}

// Returns a pointer into the live tree, valid only while the lock is held and the tree unchanged.
// A path that is missing, runs through a leaf or holds null gives nullptr.
const json* Database::findLocked(const Path& path) const {
    const json* at = &root_;
    for (const std::string& key : path.segments()) {
        if (!at->is_object())
            return nullptr;
        auto it = at->find(key);
        if (it == at->end())
            return nullptr;
        at = &*it;
    }
    return at->is_null() ? nullptr : at;
}

const json* Database::View::find(const Path& path) const {
    return db_.findLocked(path);
}

// Returns the matching child keys in query order, from an index when one has the same location and
// order, otherwise by sorting the children for this call.
std::vector<std::string> Database::View::select(const Path& location, const Query& query) const {
    for (const auto& index : db_.indexes_) {
        if (index->location == location && index->order.indexName() == query.indexName()) {
            auto begin = index->sorted.begin(), end = index->sorted.end();
            if (query.hasLow())
                begin = index->sorted.lower_bound(query.lowProbe());
            if (query.hasHigh())
                end = index->sorted.upper_bound(query.highProbe());
            // With the high end below the low end, `begin` would lie after `end` and the loops
            // below would run off the set.
            if (query.hasLow() && query.hasHigh() &&
                index->sorted.key_comp()(query.highProbe(), query.lowProbe()))
                return {};
            std::vector<std::string> keys;
            // Walks back from the end, so only the wanted entries are visited, then restores the
            // order: the last 2 of a, b, c, d are gathered as d, c and returned as c, d.
            if (query.limitLast()) {
                std::vector<std::string> reversed;
                for (auto it = end; it != begin && reversed.size() < *query.limitLast();) {
                    --it;
                    reversed.push_back(it->key);
                }
                keys.assign(reversed.rbegin(), reversed.rend());
            } else {
                for (auto it = begin; it != end; ++it) {
                    if (query.limitFirst() && keys.size() >= *query.limitFirst())
                        break;
                    keys.push_back(it->key);
                }
            }
            return keys;
        }
    }
    const json* node = find(location);
    if (!node || !node->is_object())
        return {};
    if (query.byKey() && query.hasLow() && query.hasHigh() &&
        query.lowProbe().key == query.highProbe().key) {
        // A single key: no need to sort every child.
        const std::string& key = query.lowProbe().key;
        return node->contains(key) ? std::vector<std::string>{key} : std::vector<std::string>{};
    }
    std::vector<OrderEntry> entries;
    entries.reserve(node->size());
    for (auto it = node->begin(); it != node->end(); ++it)
        entries.push_back(query.entryFor(it.key(), it.value()));
    std::sort(entries.begin(), entries.end(), OrderEntryLess{query.byKey()});
    return query.select(entries);
}

// Fills two views of the same children: `sorted` for range queries, and `byKey` to find the entry
// under which a child was filed.
void Database::rebuild(Index& index) {
    index.sorted.clear();
    index.byKey.clear();
    const json* node = findLocked(index.location);
    if (!node || !node->is_object())
        return;
    for (auto it = node->begin(); it != node->end(); ++it) {
        OrderEntry e = index.order.entryFor(it.key(), it.value());
        index.sorted.insert(e);
        index.byKey.emplace(it.key(), std::move(e));
    }
}

// Call after the tree has changed. The old entry has to come from `byKey`, because the set is
// ordered by value and the new value would not find it: when a score goes from 5 to 9, the entry
// for 5 is erased and one for 9 added.
void Database::refresh(Index& index, const std::string& key) {
    auto old = index.byKey.find(key);
    if (old != index.byKey.end()) {
        index.sorted.erase(old->second);
        index.byKey.erase(old);
    }
    const json* child = findLocked(index.location.child(key));
    // The child was deleted, so it stays out of the index.
    if (!child)
        return;
    OrderEntry e = index.order.entryFor(key, *child);
    index.sorted.insert(e);
    index.byKey.emplace(key, std::move(e));
}

// A change below an indexed location touches one child only: with the index at scores/w1 and a
// change at scores/w1/ann/score, element 2 of the path names "ann". A change that covers the
// location replaces every child, so that index is rebuilt. Other indexes are left alone.
void Database::updateIndexes(const Path& changed) {
    for (auto& index : indexes_) {
        if (changed.size() > index->location.size() && index->location.contains(changed))
            refresh(*index, changed[index->location.size()]);
        else if (changed.contains(index->location))
            rebuild(*index);
    }
}

// A null value deletes. The indexes are not touched here, so each call needs updateIndexes after
// it.
void Database::setAt(const Path& path, json value) {
    if (value.is_null()) {
        // Remove, then prune ancestors left without children.
        std::vector<json*> chain{&root_};
        // Collects the node at every level, `chain[0]` being the root. If the path ends early
        // there is nothing to delete.
        for (const std::string& key : path.segments()) {
            json* at = chain.back();
            if (!at->is_object())
                return;
            auto it = at->find(key);
            if (it == at->end())
                return;
            chain.push_back(&*it);
        }
        if (path.isRoot()) {
            root_ = nullptr;
            return;
        }
        // Goes upwards from the last key and stops at the first node that still has children.
        // Deleting a/b/c, where b held only c but a also holds d, removes c, then the empty b, and
        // stops at a. Each erase destroys only nodes deeper than `chain[i]`, so the pointers still
        // to be used stay valid.
        for (size_t i = path.size(); i-- > 0;) {
            chain[i]->erase(path[i]);
            if (!chain[i]->empty())
                break;
            if (i == 0)
                root_ = nullptr;
        }
        return;
    }
    json* at = &root_;
    // A leaf on the way is replaced by an object and its value is lost: writing a/b over a = 5
    // leaves a with the single child b. Missing levels are created as null and become objects on
    // the next turn.
    for (const std::string& key : path.segments()) {
        if (!at->is_object())
            *at = json::object();
        at = &(*at)[key];
    }
    *at = std::move(value);
}

json Database::toOutput(const json& stored) {
    if (!stored.is_object())
        return stored;
    size_t maxIndex = 0, index = 0;
    bool arrayLike = !stored.empty();
    for (auto it = stored.begin(); it != stored.end() && arrayLike; ++it) {
        if (!isArrayIndex(it.key(), index))
            arrayLike = false;
        else
            maxIndex = std::max(maxIndex, index);
    }
    // An array is used only when more than half of its slots would be filled. Keys 0, 1 and 3 give
    // 6 > 4, so an array with null in slot 2; keys 1 and 3 give 4 > 4, which is false, so they
    // stay an object.
    if (arrayLike && stored.size() * 2 > maxIndex + 1) {
        json out = json::array();
        for (size_t i = 0; i <= maxIndex; ++i) {
            auto it = stored.find(std::to_string(i));
            out.push_back(it == stored.end() ? json(nullptr) : toOutput(*it));
        }
        return out;
    }
    json out = json::object();
    for (auto it = stored.begin(); it != stored.end(); ++it)
        out[it.key()] = toOutput(it.value());
    return out;
}

// Turns a client's value into the stored form. `current` is what the tree holds at the same place,
// needed for increments. A null result alone means "delete", so callers must look at `error`,
// which has to be empty on entry, to recognise a failure.
json Database::toStored(const json& value, const json* current, size_t depth,
                        std::string& error) const {
    if (depth > Path::maxDepth) {
        error = "Data is nested too deeply";
        return nullptr;
    }
    if (value.is_object()) {
        if (value.contains(".sv")) {
            const json& sv = value[".sv"];
            if (sv == "timestamp")
                return nowMs();
            if (sv.is_object() && sv.size() == 1 && sv.contains("increment") &&
                sv["increment"].is_number()) {
                const json& by = sv["increment"];
                // Stays an integer only when both sides are integers: 5 plus 2 is 7, 5 plus 0.5 is
                // 5.5. When there is no number to add to, the increment itself becomes the value.
                if (current && current->is_number()) {
                    if (by.is_number_integer() && current->is_number_integer())
                        return current->get<int64_t>() + by.get<int64_t>();
                    return current->get<double>() + by.get<double>();
                }
                return by;
            }
            error = "Invalid data; couldn't parse JSON object. Unknown server value.";
            return nullptr;
        }
        // A wrapped value replaces its wrapper at the same depth, and the other keys beside it are
        // dropped.
        if (value.contains(".value"))
            return toStored(value[".value"], current, depth, error);
        json out = json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it.key() == ".priority")
                continue;
            if (!Path::validKey(it.key())) {
                error = "Invalid data; couldn't parse key beginning at \"" +
                        it.key().substr(0, 32) + "\"";
                return nullptr;
            }
            const json* sub = nullptr;
            if (current && current->is_object()) {
                auto c = current->find(it.key());
                if (c != current->end())
                    sub = &*c;
            }
            json child = toStored(it.value(), sub, depth + 1, error);
            if (!error.empty())
                return nullptr;
            // Leaving out nulls, and turning an object without children into null below, keeps
            // empty objects out of the tree. setAt keeps the same rule by pruning.
            if (!child.is_null())
                out[it.key()] = std::move(child);
        }
        return out.empty() ? json(nullptr) : out;
    }
    if (value.is_array()) {
        // Arrays are stored as objects keyed by position, so "x", null, "y" keeps the keys 0 and
        // 2. toOutput makes that an array again, as 4 > 3.
        json asObject = json::object();
        for (size_t i = 0; i < value.size(); ++i)
            asObject[std::to_string(i)] = value[i];
        return toStored(asObject, current, depth, error);
    }
    // JSON has no infinity or NaN, and dump() would write them as null.
    if (value.is_number_float() && !std::isfinite(value.get<double>())) {
        error = "Invalid number";
        return nullptr;
    }
    return value;
}

// The tag depends on the exact text, so it must be made from the toOutput form, as the
// precondition check does; the stored form of an array would give a different tag.
std::string Database::etagOf(const json& output) {
    return Crypto::base64(Crypto::sha1(output.dump()));
}

// Makes a 20-character key: 8 for the time and 12 random, so keys sort by creation time first.
std::string Database::pushKey() {
    std::lock_guard lock(pushMutex_);
    int64_t now = nowMs();
    std::string key(8, '-');
    int64_t t = now;
    // Base 64, filled from the right, so the most significant digit comes first. A time of 65 has
    // the digits 1 and 1 and ends in "00", since "0" is the character at position 1.
    for (int i = 7; i >= 0; --i) {
        key[i] = pushAlphabet[t % 64];
        t /= 64;
    }
    if (now == lastPushTime_ && !lastPushRandom_.empty()) {
        // Same millisecond: count up so that keys still sort in creation order.
        int i = 11;
        // Adds one with carry: final digits 5 and 63 become 6 and 0.
        while (i >= 0 && lastPushRandom_[i] == 63) {
            lastPushRandom_[i] = 0;
            --i;
        }
        if (i >= 0)
            ++lastPushRandom_[i];
    } else {
        std::string random = Crypto::randomBytes(12);
        lastPushRandom_.assign(12, 0);
        // 256 is a multiple of 64, so the remainder favours no digit.
        for (size_t i = 0; i < 12 && i < random.size(); ++i)
            lastPushRandom_[i] = static_cast<char>(static_cast<unsigned char>(random[i]) % 64);
    }
    lastPushTime_ = now;
    for (char c : lastPushRandom_)
        key += pushAlphabet[static_cast<unsigned char>(c)];
    return key;
}

// commitBatch calls listeners on the writer thread with the tree locked, so a slow listener holds
// up every write and read.
int Database::subscribe(std::function<void(const Event&)> listener) {
    std::lock_guard lock(listenersMutex_);
    int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

// Waits for a delivery in progress, as commitBatch holds the same lock while it calls the
// listeners. Once this returns on another thread, the listener is not called again.
void Database::unsubscribe(int id) {
    std::lock_guard lock(listenersMutex_);
    listeners_.erase(id);
}

}  // namespace backend
