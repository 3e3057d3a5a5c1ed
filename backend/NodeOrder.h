#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace backend {

// Where a child sorts in a query: null < false < true < numbers < strings < objects.
struct SortValue {
    enum class Rank { Null, False, True, Number, String, Object };
    Rank rank = Rank::Null;
    double number = 0;
    std::string text;
};

// One child in an ordering; `edge` -1 / +1 makes a probe that sorts before / after every key.
struct OrderEntry {
    SortValue value;
    std::string key;
    int edge = 0;
};

// The database's sort rules for keys and values.
class NodeOrder {
public:
    static SortValue of(const nlohmann::json* node);
    static int compareValues(const SortValue& a, const SortValue& b);
    // Keys that read as 32-bit integers first, numerically (shorter text first on equal
    // numbers), then the others byte-wise.
    static int compareKeys(std::string_view a, std::string_view b);
    static std::optional<int32_t> integerKey(std::string_view key);
    static int compareEntries(const OrderEntry& a, const OrderEntry& b, bool byKey);
};

// Strict weak order over entries, by value then key, or by key alone.
struct OrderEntryLess {
    bool byKey = false;
    bool operator()(const OrderEntry& a, const OrderEntry& b) const {
        return NodeOrder::compareEntries(a, b, byKey) < 0;
    }
};

}  // namespace backend
