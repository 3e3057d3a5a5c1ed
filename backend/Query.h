#pragma once
#include "backend/NodeOrder.h"
#include "backend/Path.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace backend {

// A filtered read: one ordering, an inclusive range and a limit, parsed from the JSON-encoded
// query parameters of a GET.
class Query {
public:
    enum class Order { Key, Value, Child };

    // Parses orderBy/startAt/endAt/equalTo/limitToFirst/limitToLast; nullopt with no orderBy
    // and no other query parameter. Sets `error` for a malformed query.
    static std::optional<Query> parse(const std::multimap<std::string, std::string>& params,
                                      std::string& error);
    static bool isQueryParameter(const std::string& name);

    Order order() const { return order_; }
    const Path& childPath() const { return child_; }
    // The `.indexOn` entry this ordering needs: ".value", the child path, or "" for keys.
    std::string indexName() const;
    bool byKey() const { return order_ == Order::Key; }

    // The entry a child sorts by.
    OrderEntry entryFor(const std::string& key, const nlohmann::json& child) const;
    // Probes for the lower and upper bounds (inclusive) in this ordering.
    OrderEntry lowProbe() const;
    OrderEntry highProbe() const;
    // True for equalTo: both bounds are the one given value.
    bool isEquality() const { return equality_; }
    bool hasLow() const { return start_.has_value(); }
    bool hasHigh() const { return end_.has_value(); }
    std::optional<size_t> limitFirst() const { return limitFirst_; }
    std::optional<size_t> limitLast() const { return limitLast_; }

    // Picks the keys from entries already sorted in this ordering.
    std::vector<std::string> select(const std::vector<OrderEntry>& sorted) const;

    // Stable text form (for comparing two queries).
    std::string describe() const;

private:
    struct Bound {
        SortValue value;
        std::optional<std::string> key;
    };
    static std::optional<Bound> parseBound(const std::string& text, bool byKey, std::string& error);

    Order order_ = Order::Key;
    Path child_;
    std::optional<Bound> start_;
    std::optional<Bound> end_;
    std::optional<size_t> limitFirst_;
    std::optional<size_t> limitLast_;
    std::string text_;
    bool equality_ = false;
};

}  // namespace backend
