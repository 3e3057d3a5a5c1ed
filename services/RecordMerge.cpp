/*
 * Merges two changed copies of a JSON record against their common base. Merge is the entry and
 * recurses: equal values end at once, objects go key by key, lists of texts are merged as counted
 * additions and removals, other lists go entry by entry back through Merge, and the remaining
 * values are decided by comparing ours with the base. The inputs are left unchanged and the result
 * is a new value.
 */
#include "services/RecordMerge.h"

#include <algorithm>
#include <map>

namespace tobrin::records {

namespace {

// An empty list passes too, so a list emptied on one side is still merged as texts when the other
// side holds texts.
bool textList(const Json& v) {
    return v.is_array() &&
           std::all_of(v.begin(), v.end(), [](const Json& e) { return e.is_string(); });
}

std::map<std::string, int> counts(const Json& list) {
    std::map<std::string, int> n;
    if (list.is_array())
        for (const Json& e : list)
            if (e.is_string())
                ++n[e.get<std::string>()];
    return n;
}

// Theirs, less what ours removed from the base, plus what ours added to it (in ours' order).
Json mergeTexts(const Json& base, const Json& ours, const Json& theirs) {
    // Base [a, b], ours [a, c] and theirs [a, b, d] give one b removed and one c added, and the
    // result is [a, d, c].
    std::map<std::string, int> inBase = counts(base), inOurs = counts(ours);
    std::map<std::string, int> removed, added;
    for (const auto& [text, n] : inBase)
        if (const int left = inOurs[text]; left < n)
            removed[text] = n - left;
    for (const auto& [text, n] : inOurs)
        if (const int had = inBase[text]; n > had)
            added[text] = n - had;
    Json out = Json::array();
    for (const Json& e : theirs) {
        const std::string text = e.get<std::string>();
        if (int& r = removed[text]; r > 0) {
            --r;
            continue;
        }
        out.push_back(e);
    }
    // An addition both sides made is there once.
    std::map<std::string, int> inTheirs = counts(theirs), inBaseLeft = inBase;
    for (const Json& e : ours) {
        const std::string text = e.get<std::string>();
        int& a = added[text];
        if (a <= 0)
            continue;
        // With base [], ours [x, x] and theirs [x], the first x is matched with theirs and the
        // second is appended, giving [x, x].
        const int theirsAdded = std::max(0, inTheirs[text] - inBaseLeft[text]);
        if (theirsAdded > 0) {
            --inTheirs[text];
            --a;
            continue;
        }
        --a;
        out.push_back(e);
    }
    return out;
}

Json mergeByIndex(const Json& base, const Json& ours, const Json& theirs) {
    // The longer list sets the length, so a shorter side removes nothing: base [1, 2], ours [3, 2]
    // and theirs [1, 5, 7] give [3, 5, 7].
    const size_t size = std::max(ours.size(), theirs.size());
    Json out = Json::array();
    for (size_t i = 0; i < size; ++i) {
        const Json b = base.is_array() && i < base.size() ? base[i] : Json();
        const Json o = i < ours.size() ? ours[i] : Json();
        const Json t = i < theirs.size() ? theirs[i] : Json();
        if (o.is_null())
            out.push_back(t);
        else if (t.is_null())
            out.push_back(o);
        else
            out.push_back(Merge(b, o, t));
    }
    return out;
}

}  // namespace

Json Merge(const Json& base, const Json& ours, const Json& theirs) {
    if (ours == theirs)
        return ours;
    if (ours.is_object() && theirs.is_object()) {
        Json out = Json::object();
        // A missing key reads as null, which Merge takes as an unknown base.
        auto field = [&](const std::string& key, const Json& in) {
            auto it = in.find(key);
            return it == in.end() ? Json() : *it;
        };
        const Json noBase = Json::object();
        const Json& b = base.is_object() ? base : noBase;
        for (auto it = ours.begin(); it != ours.end(); ++it) {
            const Json t = field(it.key(), theirs);
            // Where theirs lacks the key our value stays: directly if the base lacks it too, else
            // through Merge with ours on both sides.
            out[it.key()] = t.is_null() && !b.contains(it.key())
                                ? *it
                                : Merge(field(it.key(), b), *it, t.is_null() ? *it : t);
        }
        // Fields only theirs has (a newer version's) are kept as they are.
        for (auto it = theirs.begin(); it != theirs.end(); ++it)
            if (!ours.contains(it.key()))
                out[it.key()] = *it;
        return out;
    }
    if (textList(ours) && textList(theirs))
        return mergeTexts(textList(base) ? base : Json::array(), ours, theirs);
    if (ours.is_array() && theirs.is_array())
        return mergeByIndex(base, ours, theirs);
    // Numbers that both sides changed are not summed: base 10, ours 12 and theirs 15 give 12,
    // while ours still at 10 gives 15.
    if (!base.is_null() && ours == base)
        return theirs;
    return ours;
}

}  // namespace tobrin::records
