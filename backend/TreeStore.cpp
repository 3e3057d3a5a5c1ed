/*
 * Stores a JSON tree in SQLite as one row per leaf, the slash-joined path as key and the leaf's
 * JSON text as value. open() prepares the three statements that put() reuses for clearing and
 * refilling a subtree. load() goes the other way and grows the tree from the rows. Writing needs
 * open(), then begin(), put() and commit() in that order, with rollback() after a failure.
 */
#include "backend/TreeStore.h"

#include "backend/ServerLog.h"

#include <sqlite3.h>

namespace backend {

using nlohmann::json;

TreeStore::~TreeStore() {
    close();
}

void TreeStore::close() {
    // Statements go before the connection, because sqlite3_close refuses to close while prepared
    // statements remain. Nulling the pointers lets close() run again, as it does from open() and
    // the destructor.
    for (sqlite3_stmt** s : {&deleteExact_, &deleteRange_, &insert_}) {
        if (*s)
            sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db_)
        sqlite3_close(db_);
    db_ = nullptr;
}

bool TreeStore::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        ServerLog::error(std::string("database store: ") + (message ? message : "error"));
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool TreeStore::prepare(sqlite3_stmt** stmt, const char* sql) {
    if (sqlite3_prepare_v2(db_, sql, -1, stmt, nullptr) != SQLITE_OK) {
        ServerLog::error(std::string("database store: ") + sqlite3_errmsg(db_));
        return false;
    }
    return true;
}

bool TreeStore::open(const std::string& file) {
    close();
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) {
        ServerLog::error("database store: cannot open " + file);
        return false;
    }
    sqlite3_busy_timeout(db_, 5000);
    // WAL with full sync: a committed transaction survives a crash of the process or the
    // machine.
    return exec("PRAGMA journal_mode=WAL") && exec("PRAGMA synchronous=FULL") &&
           exec(
               "CREATE TABLE IF NOT EXISTS nodes (path TEXT PRIMARY KEY, value TEXT NOT NULL)"
               " WITHOUT ROWID") &&
           prepare(&deleteExact_, "DELETE FROM nodes WHERE path = ?1") &&
           prepare(&deleteRange_, "DELETE FROM nodes WHERE path >= ?1 AND path < ?2") &&
           prepare(&insert_, "INSERT OR REPLACE INTO nodes (path, value) VALUES (?1, ?2)");
}

json TreeStore::load() {
    json root;
    sqlite3_stmt* stmt = nullptr;
    if (!prepare(&stmt, "SELECT path, value FROM nodes"))
        return root;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::string key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        std::string text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        json value = json::parse(text, nullptr, false);
        if (value.is_discarded())
            continue;
        std::optional<Path> path = Path::parse(key);
        if (!path)
            continue;
        // Missing levels are made on the way down: for "a/b" with value 5 the null root becomes an
        // object, its new null child "a" becomes one too, and "b" receives 5.
        json* at = &root;
        for (const std::string& segment : path->segments()) {
            if (!at->is_object())
                *at = json::object();
            at = &(*at)[segment];
        }
        *at = std::move(value);
    }
    sqlite3_finalize(stmt);
    return root;
}

// Nulls and empty objects produce no row, so neither comes back from load(). With key "a",
// {"b":1,"c":{"d":null}} stores the single row "a/b" = 1. An array is not split up; its whole text
// is one leaf.
bool TreeStore::insertLeaves(const std::string& key, const json& value) {
    if (value.is_null())
        return true;
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it)
            if (!insertLeaves(key.empty() ? it.key() : key + "/" + it.key(), it.value()))
                return false;
        return true;
    }
    std::string text = value.dump();
    // A statement that has been stepped must be reset before new values can be bound.
    // SQLITE_TRANSIENT has SQLite copy the text, since the bindings outlive these local strings.
    sqlite3_reset(insert_);
    sqlite3_bind_text(insert_, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert_, 2, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return sqlite3_step(insert_) == SQLITE_DONE;
}

bool TreeStore::begin() {
    // IMMEDIATE takes the write lock now, so waiting for another writer, up to the busy timeout,
    // happens here and not halfway through the writes.
    return db_ && exec("BEGIN IMMEDIATE");
}

bool TreeStore::put(const std::vector<std::pair<Path, json>>& writes) {
    bool ok = true;
    for (const auto& [path, value] : writes) {
        std::string key = path.storageKey();
        // Leaves at the path itself and at its ancestors give way to the new subtree.
        Path at = path;
        // For "a/b/c" this deletes the rows "a/b/c", "a/b", "a" and the root's own; the root test
        // follows the delete so that the root is included. A leaf left at "a" would clash with a
        // row below it in load().
        for (;;) {
            std::string k = at.storageKey();
            sqlite3_reset(deleteExact_);
            sqlite3_bind_text(deleteExact_, 1, k.c_str(), static_cast<int>(k.size()),
                              SQLITE_TRANSIENT);
            ok = ok && sqlite3_step(deleteExact_) == SQLITE_DONE;
            if (at.isRoot())
                break;
            at = at.parent();
        }
        std::string low = key.empty() ? "" : key + "/";
        // '0' is the character after '/' in ASCII, so the range from "a/b/" up to "a/b0" holds
        // exactly the keys that begin with "a/b/"; "a/bc" stays. For the root the upper bound is
        // bytes that never occur in UTF-8 and sort after any such key.
        std::string high = key.empty() ? "\xff\xff\xff\xff" : key + "0";
        sqlite3_reset(deleteRange_);
        sqlite3_bind_text(deleteRange_, 1, low.c_str(), static_cast<int>(low.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_text(deleteRange_, 2, high.c_str(), static_cast<int>(high.size()),
                          SQLITE_TRANSIENT);
        ok = ok && sqlite3_step(deleteRange_) == SQLITE_DONE;
        ok = ok && insertLeaves(key, value);
        if (!ok)
            break;
    }
    if (!ok)
        ServerLog::error(std::string("database store: write failed: ") + sqlite3_errmsg(db_));
    return ok;
}

bool TreeStore::commit() {
    return exec("COMMIT");
}

void TreeStore::rollback() {
    // Some failures (a full disk) end the transaction by themselves.
    if (db_ && !sqlite3_get_autocommit(db_))
        exec("ROLLBACK");
}

}  // namespace backend
