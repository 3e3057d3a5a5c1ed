/*
 * Turns the query parameters of a request into an ordering, optional bounds and an optional limit,
 * then applies them to children sorted in that ordering. Parsing stops at the first fault and
 * reports it through the error text. To run a query, the caller makes one entry per child with
 * entryFor, sorts them by the NodeOrder rules, and passes them to select, which searches with
 * probe entries built from the bounds. Bounds and children meet in the same comparison, so both
 * must be built under the same ordering.
 */
#include "backend/Query.h"

#include "backend/JsonInput.h"

#include <algorithm>

namespace backend {
namespace {

// Returns a pointer into `node`, valid only while that value lives unchanged. A missing key, or a
// scalar or array on the way, gives null, which NodeOrder::of ranks like a JSON null.
const nlohmann::json* childAt(const nlohmann::json& node, const Path& path) {
    const nlohmann::json* at = &node;
    for (const std::string& key : path.segments()) {
        if (!at->is_object())
            return nullptr;
        auto it = at->find(key);
        if (it == at->end())
            return nullptr;
        at = &*it;
    }
    return at;
}

std::optional<size_t> parseLimit(const std::string& text, std::string& error, const char* name) {
    size_t value = 0;
    // At most nine digits are let through, so the conversion below can neither throw nor overflow.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        error = std::string(name) + " must be a positive integer";
        return std::nullopt;
    }
    value = std::stoul(text);
    if (value == 0) {
        error = std::string(name) + " must be a positive integer";
        return std::nullopt;
    }
    return value;
}

}  // namespace

bool Query::isQueryParameter(const std::string& name) {
    return name == "orderBy" || name == "startAt" || name == "endAt" || name == "equalTo" ||
           name == "limitToFirst" || name == "limitToLast";
}

std::optional<Query::Bound> Query::parseBound(const std::string& text, bool byKey,
                                              std::string& error) {
    // The brackets turn a bound with an optional key into one JSON array: 5,"k" becomes [5,"k"],
    // value first and key second. Empty text becomes [] and is refused. Depth 2 leaves room for
    // the added array and one container inside it, which the checks below then reject.
    std::optional<nlohmann::json> parsed = JsonInput::parse("[" + text + "]", 2);
    nlohmann::json parts = parsed ? std::move(*parsed) : nlohmann::json();
    if (!parts.is_array() || parts.empty() || parts.size() > 2) {
        error = "Constraint index field must be a JSON primitive";
        return std::nullopt;
    }
    const nlohmann::json& value = parts[0];
    if (value.is_object() || value.is_array()) {
        error = "Constraint index field must be a JSON primitive";
        return std::nullopt;
    }
    if (byKey && !value.is_string()) {
        error = "Provided key index type is invalid, must be string";
        return std::nullopt;
    }
    Bound bound;
    // In key order the given string is the key itself, and the value keeps its default because the
    // comparison ignores it there.
    if (byKey) {
        bound.key = value.get<std::string>();
        if (parts.size() == 2) {
            error = "A key argument is not allowed when ordering by key";
            return std::nullopt;
        }
        return bound;
    }
    bound.value = NodeOrder::of(&value);
    if (parts.size() == 2) {
        if (!parts[1].is_string()) {
            error = "The key argument of a range bound must be a string";
            return std::nullopt;
        }
        bound.key = parts[1].get<std::string>();
    }
    return bound;
}

std::optional<Query> Query::parse(const std::multimap<std::string, std::string>& params,
                                  std::string& error) {
    bool any = false;
    for (const auto& [name, value] : params)
        any = any || isQueryParameter(name);
    // An empty result has two meanings: here `error` is left as it was, while a malformed query
    // sets it. Pass in an empty string to tell them apart.
    if (!any)
        return std::nullopt;
    for (const char* name :
         {"orderBy", "startAt", "endAt", "equalTo", "limitToFirst", "limitToLast"}) {
        if (params.count(name) > 1) {
            error = std::string("Only one ") + name + " is allowed";
            return std::nullopt;
        }
    }
    auto orderIt = params.find("orderBy");
    if (orderIt == params.end()) {
        error = "orderBy must be defined when other query parameters are defined";
        return std::nullopt;
    }
    Query q;
    std::optional<nlohmann::json> order = JsonInput::parse(orderIt->second, 1);
    if (!order || !order->is_string()) {
        error = "orderBy must be a valid JSON encoded path";
        return std::nullopt;
    }
    std::string orderText = order->get<std::string>();
    // These names have to be tested before the path parser sees the text, since it refuses any key
    // with a '$'.
    if (orderText == "$key")
        q.order_ = Order::Key;
    else if (orderText == "$value")
        q.order_ = Order::Value;
    else if (orderText == "$priority") {
        error = "orderBy \"$priority\" is not supported by this server";
        return std::nullopt;
    } else {
        std::optional<Path> child = Path::parse(orderText);
        if (!child || child->isRoot()) {
            error = "orderBy must be a valid JSON encoded path";
            return std::nullopt;
        }
        q.order_ = Order::Child;
        q.child_ = *child;
    }
    auto value = [&](const char* name) -> const std::string* {
        auto it = params.find(name);
        return it == params.end() ? nullptr : &it->second;
    };
    if (value("equalTo") && (value("startAt") || value("endAt"))) {
        error = "equalTo cannot be combined with startAt or endAt";
        return std::nullopt;
    }
    if (value("limitToFirst") && value("limitToLast")) {
        error = "limitToFirst and limitToLast cannot both be set";
        return std::nullopt;
    }
    if (const std::string* text = value("equalTo")) {
        q.start_ = parseBound(*text, q.byKey(), error);
        if (!q.start_)
            return std::nullopt;
        // One value serves as both bounds. Without a key the probes still differ, with edge -1
        // below and +1 above, so all children holding that value are matched; with a key at most
        // that one child is.
        q.end_ = q.start_;
        q.equality_ = true;
    }
    if (const std::string* text = value("startAt")) {
        q.start_ = parseBound(*text, q.byKey(), error);
        if (!q.start_)
            return std::nullopt;
    }
    if (const std::string* text = value("endAt")) {
        q.end_ = parseBound(*text, q.byKey(), error);
        if (!q.end_)
            return std::nullopt;
    }
    if (const std::string* text = value("limitToFirst")) {
        q.limitFirst_ = parseLimit(*text, error, "limitToFirst");
        if (!q.limitFirst_)
            return std::nullopt;
    }
    if (const std::string* text = value("limitToLast")) {
        q.limitLast_ = parseLimit(*text, error, "limitToLast");
        if (!q.limitLast_)
            return std::nullopt;
    }
    // The multimap iterates in name order and repeated names were refused above, so the order of
    // parameters in the request does not change this text. Values are kept as written, so two
    // spellings of the same JSON count as different.
    for (const auto& [name, v] : params)
        if (isQueryParameter(name))
            q.text_ += name + "=" + v + "&";
    return q;
}

std::string Query::indexName() const {
    switch (order_) {
        case Order::Key:
            return "";
        case Order::Value:
            return ".value";
        case Order::Child:
            return child_.storageKey();
    }
    return "";
}

// A child without the ordered key still gets an entry, with the Null rank, and so sorts first. In
// key order the value stays at its default.
OrderEntry Query::entryFor(const std::string& key, const nlohmann::json& child) const {
    OrderEntry e;
    e.key = key;
    if (order_ == Order::Value)
        e.value = NodeOrder::of(&child);
    else if (order_ == Order::Child)
        e.value = NodeOrder::of(childAt(child, child_));
    return e;
}

OrderEntry Query::lowProbe() const {
    OrderEntry e;
    if (!start_) {
        e.edge = -1;
        return e;
    }
    e.value = start_->value;
    // startAt=5 without a key starts before every child whose value is 5; startAt=5,"m" starts at
    // key "m" among them and skips the smaller keys.
    if (start_->key)
        e.key = *start_->key;
    else
        e.edge = -1;
    return e;
}

OrderEntry Query::highProbe() const {
    OrderEntry e;
    if (!end_) {
        // The highest rank together with edge +1 sorts after every entry, by value as well as by
        // key.
        e.value.rank = SortValue::Rank::Object;
        e.edge = 1;
        return e;
    }
    e.value = end_->value;
    if (end_->key)
        e.key = *end_->key;
    else
        e.edge = 1;
    return e;
}

// `sorted` must already be in this query's order, as the binary searches rely on it. Keys come
// back in ascending order, also for limitToLast.
std::vector<std::string> Query::select(const std::vector<OrderEntry>& sorted) const {
    OrderEntryLess less{byKey()};
    auto begin = sorted.begin(), end = sorted.end();
    if (start_)
        begin = std::lower_bound(sorted.begin(), sorted.end(), lowProbe(), less);
    // Searching from `begin` keeps the range valid when the bounds cross: with values 1, 4, 6,
    // startAt 5 and endAt 3, both ends land on 6 and nothing is selected.
    if (end_)
        end = std::upper_bound(begin, sorted.end(), highProbe(), less);
    if (end < begin)
        end = begin;
    // With five entries in range, a first limit of 2 keeps entries 1 and 2, and a last limit of 2
    // keeps 4 and 5.
    if (limitFirst_ && static_cast<size_t>(end - begin) > *limitFirst_)
        end = begin + static_cast<std::ptrdiff_t>(*limitFirst_);
    if (limitLast_ && static_cast<size_t>(end - begin) > *limitLast_)
        begin = end - static_cast<std::ptrdiff_t>(*limitLast_);
    std::vector<std::string> keys;
    for (auto it = begin; it != end; ++it)
        keys.push_back(it->key);
    return keys;
}

std::string Query::describe() const {
    return text_;
}

}  // namespace backend
