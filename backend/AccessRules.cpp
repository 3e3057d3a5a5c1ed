#include "backend/AccessRules.h"

#include <algorithm>
#include <map>
#include <set>

namespace backend {

using nlohmann::json;

namespace {

const char users[] = "users";
const char gameData[] = "gameData";
const char socialData[] = "socialData";
const char friendsPending[] = "friendsPending";
const char friendsAdded[] = "friendsAdded";
const char serverData[] = "serverData";
const char emptyEntry[] = "Null";
// usernames/<NAME> holds the uid of the account that owns the name: made only where absent,
// removed only by its owner, so two players can never hold one name.
const char usernames[] = "usernames";

bool isOther(const Caller& caller, const std::string& uid) {
    return uid != caller.uid;
}

// Another player's node as a reader sees it: the game record without e-mail and the social
// record.
void filterPlayer(json& node) {
    if (!node.is_object())
        return;
    for (auto it = node.begin(); it != node.end();) {
        if (it.key() == gameData) {
            if (it->is_object())
                it->erase("email");
            ++it;
        } else if (it.key() == socialData) {
            ++it;
        } else {
            it = node.erase(it);
        }
    }
}

// The ids in a stored list (an integer-keyed object), "Null" entries left out.
std::multiset<std::string> entries(const json* list) {
    std::multiset<std::string> out;
    if (!list)
        return out;
    auto add = [&](const json& v) {
        std::string text = v.is_string() ? v.get<std::string>() : v.dump();
        if (text != emptyEntry)
            out.insert(text);
    };
    if (list->is_object())
        for (const json& v : *list)
            add(v);
    else
        add(*list);
    return out;
}

const json* member(const json& node, const char* key) {
    if (!node.is_object())
        return nullptr;
    auto it = node.find(key);
    return it == node.end() ? nullptr : &*it;
}

// Multiset difference a − b.
std::multiset<std::string> minus(const std::multiset<std::string>& a,
                                 const std::multiset<std::string>& b) {
    std::multiset<std::string> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

bool onlyMe(const std::multiset<std::string>& ids, const std::string& me) {
    return std::all_of(ids.begin(), ids.end(), [&](const std::string& id) { return id == me; });
}

void applyAt(json& node, const Path& relative, const json& value) {
    json* at = &node;
    for (size_t i = 0; i < relative.size(); ++i) {
        if (!at->is_object())
            *at = json::object();
        if (i + 1 == relative.size() && value.is_null()) {
            at->erase(relative[i]);
            return;
        }
        at = &(*at)[relative[i]];
    }
    *at = value;
}

// The friend operations another player may make on `owner`'s social record.
bool friendChangeAllowed(const std::string& me, const std::string& owner, const json& before,
                         const json& after, const Database::View& view) {
    json restBefore = before.is_object() ? before : json::object();
    json restAfter = after.is_object() ? after : json::object();
    for (json* rest : {&restBefore, &restAfter}) {
        rest->erase(friendsPending);
        rest->erase(friendsAdded);
    }
    if (restBefore != restAfter)
        return false;
    // Both players must have a record: no social records for ids that do not exist.
    if (!view.find(Path({users, owner})) || !view.find(Path({users, me})))
        return false;
    auto pendingBefore = entries(member(before, friendsPending));
    auto pendingAfter = entries(member(after, friendsPending));
    // One request per player, however often it is sent.
    if (pendingAfter.count(me) > std::max<size_t>(1, pendingBefore.count(me)))
        return false;
    if (!onlyMe(minus(pendingAfter, pendingBefore), me) ||
        !onlyMe(minus(pendingBefore, pendingAfter), me))
        return false;
    if (pendingAfter.count(me) > pendingBefore.count(me)) {
        // A verified account takes requests only from verified accounts.
        auto verified = entries(view.find(Path({serverData, "vip"})));
        if (verified.count(owner) && !verified.count(me))
            return false;
    }
    auto addedBefore = entries(member(before, friendsAdded));
    auto addedAfter = entries(member(after, friendsAdded));
    auto addedNow = minus(addedAfter, addedBefore);
    if (addedAfter.count(me) > std::max<size_t>(1, addedBefore.count(me)))
        return false;
    if (!onlyMe(addedNow, me) || !onlyMe(minus(addedBefore, addedAfter), me))
        return false;
    if (!addedNow.empty()) {
        // Accepting needs the owner's request in my own pending list.
        auto myPending = entries(view.find(Path({users, me, socialData, friendsPending})));
        if (!myPending.count(owner))
            return false;
    }
    return true;
}

// A user-name reservation: taken only where none is, in the caller's own uid; given back (or
// written again unchanged) only by its owner.
bool reservationAllowed(const std::string& me, const json* before, const json& after) {
    const json mine = me;
    if (!before || before->is_null())
        return after == mine || after.is_null();
    if (*before != mine)
        return false;
    return after.is_null() || after == mine;
}

}  // namespace

bool AccessRules::canRead(const Caller& caller, const Path& path) {
    if (caller.kind == Caller::Kind::Operator)
        return true;
    if (path.size() >= 1 && path[0] == serverData)
        return true;
    // One name's owner, for the availability check of a player who has no account yet; the
    // list of all names stays closed.
    if (path.size() == 2 && path[0] == usernames)
        return true;
    if (caller.kind != Caller::Kind::Player || path.isRoot() || path[0] != users)
        return false;
    if (path.size() <= 2 || !isOther(caller, path[1]))
        return true;
    if (path[2] == gameData)
        return !(path.size() >= 4 && path[3] == "email");
    return path[2] == socialData;
}

bool AccessRules::canQuery(const Caller& caller, const Path& location, const Query& query) {
    if (caller.kind == Caller::Kind::Operator || query.byKey())
        return true;
    // The values a query sorts by sit at location/<child>/<ordered path>. Where that can be
    // another player's e-mail, only an exact match is allowed (the availability check): a
    // range or an order over e-mails would spell the addresses out.
    std::vector<std::string> sorted = location.segments();
    sorted.push_back({});  // any child
    for (const std::string& key : query.childPath().segments())
        sorted.push_back(key);
    const std::vector<std::string> email = {users, {}, gameData, "email"};
    if (sorted.size() != email.size())
        return true;
    for (size_t i = 0; i < email.size(); ++i) {
        bool wild = sorted[i].empty() || email[i].empty();
        if (!wild && sorted[i] != email[i])
            return true;
        if (i == 1 && !sorted[i].empty() && !isOther(caller, sorted[i]))
            return true;
    }
    return query.isEquality();
}

bool AccessRules::mayWriteBelow(const Caller& caller, const Path& path) {
    if (caller.kind == Caller::Kind::Operator)
        return true;
    if (caller.kind != Caller::Kind::Player)
        return false;
    if (path.isRoot())
        return true;
    if (path[0] == usernames)
        return path.size() <= 2;
    if (path[0] != users)
        return false;
    if (path.size() < 3 || !isOther(caller, path[1]))
        return true;
    return path[2] == socialData;
}

bool AccessRules::filters(const Caller& caller, const Path& path) {
    if (caller.kind != Caller::Kind::Player || path.isRoot() || path[0] != users)
        return false;
    if (path.size() == 1)
        return true;
    if (!isOther(caller, path[1]))
        return false;
    return path.size() == 2 || (path.size() == 3 && path[2] == gameData);
}

void AccessRules::filter(const Caller& caller, const Path& path, json& value) {
    if (!filters(caller, path) || !value.is_object())
        return;
    if (path.size() == 1) {
        for (auto it = value.begin(); it != value.end(); ++it)
            if (isOther(caller, it.key()))
                filterPlayer(*it);
    } else if (path.size() == 2) {
        filterPlayer(value);
    } else {
        value.erase("email");
    }
}

bool AccessRules::canWrite(const Caller& caller, const Database::View& view,
                           const std::vector<Database::Change>& changes) {
    if (caller.kind == Caller::Kind::Operator)
        return true;
    if (caller.kind != Caller::Kind::Player)
        return false;
    std::map<std::string, std::vector<const Database::Change*>> others;
    for (const Database::Change& c : changes) {
        const Path& p = c.path;
        if (p.size() == 2 && p[0] == usernames) {
            if (!reservationAllowed(caller.uid, view.find(p), c.value))
                return false;
            continue;
        }
        if (p.size() < 2 || p[0] != users)
            return false;
        if (!isOther(caller, p[1]))
            continue;
        if (p.size() < 3 || p[2] != socialData)
            return false;
        others[p[1]].push_back(&c);
    }
    for (const auto& [owner, list] : others) {
        Path social({users, owner, socialData});
        const json* current = view.find(social);
        json before = current ? *current : json(nullptr);
        json after = before;
        for (const Database::Change* c : list) {
            if (c->path.size() == 3)
                after = c->value;
            else {
                if (!after.is_object())
                    after = json::object();
                applyAt(after, social.relative(c->path), c->value);
            }
        }
        if (!friendChangeAllowed(caller.uid, owner, before, after, view))
            return false;
    }
    return true;
}

}  // namespace backend
