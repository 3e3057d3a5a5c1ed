#pragma once
#include <optional>
#include <string>

#include "platform/net/DatabasePath.h"
#include "platform/net/RestPromise.h"

namespace platform {

// A read of the database: a location, optionally ordered and filtered (order by key, a
// child or the value; equal to, start at (with key), end at; limit to first or last).
class DatabaseQuery {
public:
    enum class Order { None, Key, Child, Value };

    DatabaseQuery() = default;
    explicit DatabaseQuery(DatabasePath path) : path_(std::move(path)) {}

    DatabaseQuery& orderByKey();
    // A child path such as "gameData/totalDistance".
    DatabaseQuery& orderByChild(std::string_view childPath);
    DatabaseQuery& orderByValue();
    DatabaseQuery& equalTo(RestJson value);
    // Children from `value` on; among those equal to it, from the key `key` on.
    DatabaseQuery& startAt(RestJson value, std::optional<std::string> key = std::nullopt);
    DatabaseQuery& endAt(RestJson value, std::optional<std::string> key = std::nullopt);
    DatabaseQuery& limitToFirst(int count);
    DatabaseQuery& limitToLast(int count);

    const DatabasePath& path() const { return path_; }
    Order order() const { return order_; }
    const DatabasePath& orderChild() const { return orderChild_; }
    bool filtered() const { return order_ != Order::None; }
    // Empty when the query can be sent; otherwise why not.
    std::string error() const;
    // The URL query parameters ("orderBy=%22%24key%22&equalTo=..."), without a leading '&'.
    std::string parameters() const;

private:
    struct Bound {
        RestJson value;
        std::optional<std::string> key;
    };
    static std::string bound(const Bound& b);

    DatabasePath path_;
    Order order_ = Order::None;
    DatabasePath orderChild_;
    std::optional<RestJson> equal_;
    std::optional<Bound> start_, end_;
    std::optional<int> first_, last_;
    std::string error_;
};

}  // namespace platform
