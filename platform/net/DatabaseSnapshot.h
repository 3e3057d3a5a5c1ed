#pragma once
#include <string>
#include <vector>

#include "platform/net/DatabasePath.h"
#include "platform/net/DatabaseQuery.h"
#include "platform/net/RestPromise.h"

namespace platform {

// The value at a database location as one query saw it. Its children come back in the
// query's order (the service's answer carries no order of its own).
class DatabaseSnapshot {
public:
    DatabaseSnapshot() = default;
    DatabaseSnapshot(std::string key, RestJson value,
                     DatabaseQuery::Order order = DatabaseQuery::Order::None,
                     DatabasePath orderChild = {});

    const std::string& key() const { return key_; }
    const RestJson& value() const { return value_; }
    bool exists() const { return !value_.is_null(); }
    size_t childCount() const;
    // The children, sorted by the query's ordering (by key when it had none).
    std::vector<DatabaseSnapshot> children() const;
    // The value at a child path ("gameData/username"); null when absent.
    DatabaseSnapshot child(std::string_view slashPath) const;

    // The database's orders: keys that are 32-bit integers first, numerically, then the
    // others as text; values null < false < true < numbers < texts < objects.
    static int compareKeys(const std::string& a, const std::string& b);
    static int compareValues(const RestJson& a, const RestJson& b);

private:
    static const RestJson* find(const RestJson& root, const std::vector<std::string>& path);

    std::string key_;
    RestJson value_;
    DatabaseQuery::Order order_ = DatabaseQuery::Order::None;
    DatabasePath orderChild_;
};

}  // namespace platform
