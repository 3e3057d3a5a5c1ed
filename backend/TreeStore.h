#pragma once
#include "backend/Path.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace backend {

// Durable copy of the database tree in SQLite, one row per leaf value keyed by its path.
// A commit returns only after the transaction is on disk; several writes may share one.
class TreeStore {
public:
    TreeStore() = default;
    TreeStore(const TreeStore&) = delete;
    TreeStore& operator=(const TreeStore&) = delete;
    ~TreeStore();

    bool open(const std::string& file);
    void close();
    // Rebuilds the whole tree from the leaves (null when empty).
    nlohmann::json load();
    // One transaction: begin(), any number of put(), then commit() or rollback(). A failed
    // put() or commit() leaves the transaction to be rolled back.
    bool begin();
    // Replaces each path's subtree with its value (null removes it).
    bool put(const std::vector<std::pair<Path, nlohmann::json>>& writes);
    bool commit();
    void rollback();

private:
    bool exec(const char* sql);
    bool prepare(sqlite3_stmt** stmt, const char* sql);
    bool insertLeaves(const std::string& key, const nlohmann::json& value);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* deleteExact_ = nullptr;
    sqlite3_stmt* deleteRange_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
};

}  // namespace backend
