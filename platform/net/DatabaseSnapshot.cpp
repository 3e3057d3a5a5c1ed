/*
 * Holds one JSON value with its key and the ordering of the query it came from, and lists its
 * children in that order. The JSON value does not record the query's order, so children() sorts by
 * the compare functions here. Snapshots made by children() and child() own copies of their values
 * and inherit the ordering, so they do not depend on the parent staying alive.
 */
#include "platform/net/DatabaseSnapshot.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace platform {

namespace {

// A key that reads as a 32-bit signed integer ("-0*\d{1,10}" in range).
bool integerKey(const std::string& k, int64_t& out) {
    // A lone "-" has no digits after the sign and is not an integer.
    const size_t sign = !k.empty() && k[0] == '-' ? 1 : 0;
    if (sign >= k.size())
        return false;
    for (size_t j = sign; j < k.size(); ++j)
        if (k[j] < '0' || k[j] > '9')
            return false;
    // Leading zeros are skipped but the last digit is kept: "007" reads as 7 and "000" as 0.
    size_t first = sign;
    while (first + 1 < k.size() && k[first] == '0')
        ++first;
    // Ten digits cannot overflow the 64-bit sum. The final range check then refuses "2147483648"
    // but accepts "-2147483648".
    if (k.size() - first > 10)
        return false;
    int64_t v = 0;
    for (size_t j = first; j < k.size(); ++j)
        v = v * 10 + (k[j] - '0');
    out = sign ? -v : v;
    return out >= std::numeric_limits<int32_t>::min() && out <= std::numeric_limits<int32_t>::max();
}

// Gives the order between kinds of value: null, false, true, numbers, texts, then objects and
// arrays.
int rank(const RestJson& v) {
    if (v.is_null())
        return 0;
    if (v.is_boolean())
        return v.get<bool>() ? 2 : 1;
    if (v.is_number())
        return 3;
    if (v.is_string())
        return 4;
    return 5;
}

template <class T>
int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

DatabaseSnapshot::DatabaseSnapshot(std::string key, RestJson value, DatabaseQuery::Order order,
                                   DatabasePath orderChild)
    : key_(std::move(key)),
      value_(std::move(value)),
      order_(order),
      orderChild_(std::move(orderChild)) {}

// Integer keys come before the others and compare by number, so "2" precedes "10" and both precede
// "a". Equal numbers put the shorter spelling first, "1" before "01", so that different keys do
// not tie. Other keys compare byte by byte.
int DatabaseSnapshot::compareKeys(const std::string& a, const std::string& b) {
    int64_t x = 0, y = 0;
    const bool ia = !a.empty() && integerKey(a, x);
    const bool ib = !b.empty() && integerKey(b, y);
    if (ia && ib) {
        if (x != y)
            return threeWay(x, y);
        return threeWay(a.size(), b.size());
    }
    if (ia != ib)
        return ia ? -1 : 1;
    return threeWay(a, b);
}

int DatabaseSnapshot::compareValues(const RestJson& a, const RestJson& b) {
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return threeWay(ra, rb);
    // Numbers compare as doubles, so 2 and 2.5 can be ordered whatever their stored types.
    if (ra == 3)
        return threeWay(a.get<double>(), b.get<double>());
    if (ra == 4)
        return threeWay(a.get_ref<const std::string&>(), b.get_ref<const std::string&>());
    // Equal booleans and nulls end here, and so do two objects or arrays, whose contents are not
    // compared; children() then decides by key.
    return 0;
}

// Returns a pointer into `root`, good only while that value lives unchanged, or null when a step
// is missing. An empty path gives `root` itself.
const RestJson* DatabaseSnapshot::find(const RestJson& root, const std::vector<std::string>& path) {
    const RestJson* node = &root;
    for (const std::string& k : path) {
        if (node->is_object()) {
            auto it = node->find(k);
            if (it == node->end())
                return nullptr;
            node = &*it;
        } else if (node->is_array()) {
            size_t index = 0;
            auto [end, ec] = std::from_chars(k.data(), k.data() + k.size(), index);
            // The whole key must be an index in range: "1x", "-1" and an index past the end find
            // nothing.
            if (ec != std::errc() || end != k.data() + k.size() || index >= node->size())
                return nullptr;
            node = &(*node)[index];
        } else {
            return nullptr;
        }
    }
    return node;
}

size_t DatabaseSnapshot::childCount() const {
    if (value_.is_object())
        return value_.size();
    // Nulls in an array are gaps, not children: [null, "a", "b"] counts 2, matching what
    // children() returns.
    if (value_.is_array())
        return static_cast<size_t>(std::count_if(value_.begin(), value_.end(),
                                                 [](const RestJson& v) { return !v.is_null(); }));
    return 0;
}

std::vector<DatabaseSnapshot> DatabaseSnapshot::children() const {
    std::vector<DatabaseSnapshot> out;
    if (value_.is_object()) {
        for (auto it = value_.begin(); it != value_.end(); ++it)
            out.emplace_back(it.key(), it.value(), order_, orderChild_);
    } else if (value_.is_array()) {
        for (size_t i = 0; i < value_.size(); ++i)
            if (!value_[i].is_null())
                out.emplace_back(std::to_string(i), value_[i], order_, orderChild_);
    }
    // Stands in for a missing sort child. It is static because sortValue returns a reference to
    // it.
    static const RestJson null;
    auto sortValue = [&](const DatabaseSnapshot& s) -> const RestJson& {
        if (order_ == DatabaseQuery::Order::Value)
            return s.value_;
        const RestJson* v = find(s.value_, orderChild_.segments());
        return v ? *v : null;
    };
    const bool byValue =
        order_ == DatabaseQuery::Order::Child || order_ == DatabaseQuery::Order::Value;
    // Equal values fall back to the key, as does an ordering by key or none at all. Ordered by
    // child s, {"a": {"s": 5}, "b": {"s": 3}, "c": {}} gives c, b, a, since c has no s and counts
    // as null.
    std::stable_sort(out.begin(), out.end(),
                     [&](const DatabaseSnapshot& a, const DatabaseSnapshot& b) {
                         if (byValue) {
                             const int c = compareValues(sortValue(a), sortValue(b));
                             if (c != 0)
                                 return c < 0;
                         }
                         return compareKeys(a.key_, b.key_) < 0;
                     });
    return out;
}

DatabaseSnapshot DatabaseSnapshot::child(std::string_view slashPath) const {
    DatabasePath p = DatabasePath::parse(slashPath);
    // An invalid path and a missing location both give a null snapshot, so calls can be chained
    // without checks between them.
    const RestJson* v = p.valid() ? find(value_, p.segments()) : nullptr;
    return DatabaseSnapshot(p.key(), v ? *v : RestJson(), order_, orderChild_);
}

}  // namespace platform
