/*
 * Defines the one ordering that sorted children and query bounds share. A JSON node is first
 * reduced to a rank plus a number or a text, and entries then compare by that value, by edge and
 * last by key. Key order is not plain text order, because keys that read as 32-bit integers
 * compare as numbers.
 */
#include "backend/NodeOrder.h"

namespace backend {

// A missing node and a JSON null both give the default Null rank. Arrays share the last rank with
// objects, and within that rank values compare as equal, so the key decides.
SortValue NodeOrder::of(const nlohmann::json* node) {
    SortValue v;
    if (!node || node->is_null())
        return v;
    if (node->is_boolean())
        v.rank = node->get<bool>() ? SortValue::Rank::True : SortValue::Rank::False;
    else if (node->is_number()) {
        v.rank = SortValue::Rank::Number;
        v.number = node->get<double>();
    } else if (node->is_string()) {
        v.rank = SortValue::Rank::String;
        v.text = node->get<std::string>();
    } else
        v.rank = SortValue::Rank::Object;
    return v;
}

int NodeOrder::compareValues(const SortValue& a, const SortValue& b) {
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    if (a.rank == SortValue::Rank::Number)
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    if (a.rank == SortValue::Rank::String) {
        int c = a.text.compare(b.text);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return 0;
}

std::optional<int32_t> NodeOrder::integerKey(std::string_view key) {
    size_t i = 0;
    bool negative = false;
    if (i < key.size() && key[i] == '-') {
        negative = true;
        ++i;
    }
    size_t zeros = i;
    while (zeros < key.size() && key[zeros] == '0')
        ++zeros;
    // Leading zeros are allowed; then 1 to 10 digits in all (the zeros count towards them
    // only when nothing else follows).
    size_t digitsStart = zeros == key.size() && zeros > i ? zeros - 1 : zeros;
    // "007" leaves one digit, 7; "000" keeps its last zero and reads as 0; "-" leaves no digit and
    // is refused.
    size_t digits = key.size() - digitsStart;
    if (digits < 1 || digits > 10)
        return std::nullopt;
    // Ten digits reach at most 9999999999, which fits 64 bits, so the range test can wait until
    // the sign is applied.
    int64_t value = 0;
    for (size_t k = digitsStart; k < key.size(); ++k) {
        if (key[k] < '0' || key[k] > '9')
            return std::nullopt;
        value = value * 10 + (key[k] - '0');
    }
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

int NodeOrder::compareKeys(std::string_view a, std::string_view b) {
    if (a == b)
        return 0;
    std::optional<int32_t> ia = integerKey(a), ib = integerKey(b);
    if (ia && ib) {
        if (*ia != *ib)
            return *ia < *ib ? -1 : 1;
        // Same number, different spelling: "1" sorts before "01". Without a tie-break two distinct
        // keys would compare as equal.
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
        return a < b ? -1 : 1;
    }
    if (ia)
        return -1;
    if (ib)
        return 1;
    return a < b ? -1 : 1;
}

int NodeOrder::compareEntries(const OrderEntry& a, const OrderEntry& b, bool byKey) {
    if (!byKey) {
        int c = compareValues(a.value, b.value);
        if (c)
            return c;
    }
    // Real entries have edge 0, so a probe with -1 lands before, and one with +1 after, every key
    // of the same value.
    if (a.edge || b.edge)
        return a.edge == b.edge ? 0 : (a.edge < b.edge ? -1 : 1);
    return compareKeys(a.key, b.key);
}

}  // namespace backend
