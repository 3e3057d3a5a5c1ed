// Friend requests: each change writes into the other player's social record, conditionally on
// the tag it was read with, and into the own record through the end-of-frame social save.
#include <algorithm>

#include "platform/base/Log.h"
#include "platform/net/DatabasePath.h"
#include "platform/net/DatabaseQuery.h"
#include "services/FirebaseManager.h"
#include "services/SocialData.h"

namespace tobrin {

namespace {

using platform::RestJson;
constexpr const char* kPending = "friendsPending";
constexpr const char* kAdded = "friendsAdded";

std::vector<std::string> withoutNull(std::vector<std::string> list) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const std::string& id) {
                                  return id.empty() || id == SocialData::kNullEntry;
                              }),
               list.end());
    return list;
}

// The list `key` of a stored social record, "Null" and empty entries left out.
std::vector<std::string> listOf(const RestJson& social, const char* key) {
    if (!social.is_object() || !social.contains(key))
        return {};
    return withoutNull(FirebaseManager::ListTexts(social[key]));
}

// Writes the list back in the stored form: an empty list keeps its single "Null".
void storeList(RestJson& social, const char* key, const std::vector<std::string>& list) {
    if (!social.is_object())
        social = RestJson::object();
    RestJson out = RestJson::array();
    for (const std::string& id : list)
        out.push_back(id);
    if (out.empty())
        out.push_back(SocialData::kNullEntry);
    social[key] = std::move(out);
}

bool contains(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Removes every `id`; true when there was one.
bool removeAll(std::vector<std::string>& list, const std::string& id) {
    const size_t before = list.size();
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
    return list.size() != before;
}

// The change to another player's record: `key` gains me (add) or loses me.
std::function<bool(RestJson&)> changeOf(const char* key, std::string me, bool add) {
    return [key, me = std::move(me), add](RestJson& social) {
        std::vector<std::string> list = listOf(social, key);
        if (add ? contains(list, me) : !removeAll(list, me))
            return false;  // already so: nothing to write
        if (add)
            list.push_back(me);
        storeList(social, key, list);
        return true;
    };
}

}  // namespace

std::vector<std::string> FirebaseManager::ListTexts(const RestJson& list) {
    std::vector<std::string> out;
    auto add = [&out](const RestJson& v) {
        out.push_back(v.is_string() ? v.get<std::string>() : v.dump());
    };
    if (list.is_array() || list.is_object())
        for (const RestJson& v : list)
            add(v);
    else if (!list.is_null())
        add(list);
    return out;
}

std::vector<std::string> FirebaseManager::FriendIds(const std::vector<std::string>& list) {
    std::vector<std::string> out;
    for (const std::string& id : withoutNull(list)) {
        if (platform::DatabasePath::isAccountId(id))
            out.push_back(id);
        else
            platform::Log::warning("friends list: an entry that is not an account id was skipped");
    }
    return out;
}

platform::Routine FirebaseManager::ownSocialSaved() {
    // The friends list reloads the own record: it must not read it before the change landed.
    const double deadline = platform::HttpClient::now() + socialTimeoutSeconds;
    co_await platform::wait::until([&deadline] {
        DataManager* dm = DataManager::instance.get();
        return !dm || !dm->Unsaved(DataManager::Document::Social) ||
               platform::HttpClient::now() > deadline;
    });
}

std::string FirebaseManager::myId() const {
    if (offlineMode || !auth || !data || !auth->signedIn())
        return {};
    return auth->userId();
}

platform::Routine FirebaseManager::changeOtherSocial(std::string other,
                                                     std::function<bool(RestJson&)> change,
                                                     bool* ok) {
    *ok = false;
    const platform::DatabasePath path =
        platform::DatabasePath().child("users").account(other).child("socialData");
    if (!data || !path.valid()) {
        platform::Log::warning("friends: no record to change (" +
                               (data ? path.error() : std::string("no backend")) + ")");
        co_return;
    }
    platform::RestClient& rest = data->rest();
    const double deadline = platform::HttpClient::now() + socialTimeoutSeconds;
    // Reads the record with its tag into `current`; false when it cannot be read.
    platform::TaggedJson current;
    bool readOk = false;
    auto readInto = [&rest, &path, &deadline](platform::TaggedJson* into,
                                              bool* ok) -> platform::Routine {
        *ok = false;
        platform::RestPromise<platform::TaggedJson> read = rest.getTagged(path);
        co_await platform::wait::until(
            [&read, &deadline] { return read.done() || platform::HttpClient::now() > deadline; });
        if (!read.succeeded()) {
            platform::Log::warning("friends: the other record was not read: " +
                                   (read.done() ? read.error() : std::string("timed out")));
            co_return;
        }
        *into = read.value();
        *ok = true;
    };
    co_await readInto(&current, &readOk);
    if (!readOk)
        co_return;
    for (int attempt = 0; attempt < kFriendWriteAttempts; ++attempt) {
        RestJson next = current.value;
        if (!change(next)) {
            *ok = true;  // the record already says so
            co_return;
        }
        platform::RestPromise<platform::TaggedJson> write =
            rest.putIfMatch(path, next, current.etag);
        co_await platform::wait::until(
            [&write, &deadline] { return write.done() || platform::HttpClient::now() > deadline; });
        if (write.succeeded() && !write.value().conflict) {
            *ok = true;
            co_return;
        }
        if (write.succeeded()) {
            current = write.value();  // someone wrote in between: change what is there now
            continue;
        }
        // The server judges a change against what it stores, so a write over a base another
        // writer has changed can be refused as if it removed their entries: read again, and
        // only a refusal over an unchanged record is final.
        const std::string refusedTag = current.etag;
        if (!write.done() || write.status() != 401) {
            platform::Log::warning("friends: the other record was not written: " +
                                   (write.done() ? write.error() : std::string("timed out")));
            co_return;
        }
        co_await readInto(&current, &readOk);
        if (!readOk)
            co_return;
        if (current.etag == refusedTag) {
            platform::Log::warning("friends: the change was refused: " + write.error());
            co_return;
        }
    }
    platform::Log::warning("friends: the other record kept changing; nothing was written");
}

platform::Routine FirebaseManager::AddFriend() {
    co_await AddFriend(viewingProfile ? viewingProfile() : std::string());
}
platform::Routine FirebaseManager::Revoke() {
    co_await Revoke(viewingProfile ? viewingProfile() : std::string());
}
platform::Routine FirebaseManager::UnFriend() {
    co_await UnFriend(viewingProfile ? viewingProfile() : std::string());
}

platform::Routine FirebaseManager::AddFriend(std::string other) {
    lastFriendResult = FriendResult::Failed;
    const std::string me = myId();
    if (me.empty() || other == me || !platform::DatabasePath::isAccountId(other)) {
        platform::Log::warning("friends: no request sent (not signed in or not an account)");
        co_return;
    }
    // A verified account takes requests only from verified accounts.
    platform::RestPromise<platform::DatabaseSnapshot> vip =
        data->once(platform::DatabaseQuery(platform::DatabasePath::parse("serverData/vip"))
                       .orderByValue()
                       .equalTo(RestJson(other)));
    const double deadline = platform::HttpClient::now() + socialTimeoutSeconds;
    co_await platform::wait::until(
        [&vip, &deadline] { return vip.done() || platform::HttpClient::now() > deadline; });
    if (!vip.succeeded()) {
        platform::Log::warning("friends: the verified accounts were not received; no request sent");
        co_return;
    }
    DataManager* dm = DataManager::instance.get();
    if (vip.value().childCount() > 0 && !(dm && dm->isVip)) {
        platform::Log::info("friends: a verified account takes no requests from this account");
        lastFriendResult = FriendResult::Refused;
        co_return;
    }
    bool ok = false;
    co_await changeOtherSocial(other, changeOf(kPending, me, true), &ok);
    if (!ok)
        co_return;
    lastFriendResult = FriendResult::Done;
    if (socialButtonState)
        socialButtonState(false, true);
}

platform::Routine FirebaseManager::Revoke(std::string other) {
    lastFriendResult = FriendResult::Failed;
    const std::string me = myId();
    if (me.empty()) {
        platform::Log::warning("friends: not signed in");
        co_return;
    }
    bool ok = false;
    co_await changeOtherSocial(other, changeOf(kPending, me, false), &ok);
    if (!ok)
        co_return;
    lastFriendResult = FriendResult::Done;
    if (socialButtonState)
        socialButtonState(false, false);
}

platform::Routine FirebaseManager::UnFriend(std::string other) {
    lastFriendResult = FriendResult::Failed;
    const std::string me = myId();
    DataManager* dm = DataManager::instance.get();
    if (me.empty() || !dm) {
        platform::Log::warning("friends: not signed in");
        co_return;
    }
    bool ok = false;
    co_await changeOtherSocial(other, changeOf(kAdded, me, false), &ok);
    if (!(dm = DataManager::instance.get()))
        co_return;
    // The own record loses the friend even when the other record could not be written: the
    // player asked to end it, and the other side's entry no longer counts without this one.
    std::vector<std::string> added = withoutNull(dm->firebaseSocialData.friendsAdded);
    removeAll(added, other);
    dm->firebaseSocialData.friendsAdded = added;
    dm->Call_Firebase_Save_Social();
    lastFriendResult = ok ? FriendResult::Done : FriendResult::Failed;
    if (socialButtonState)
        socialButtonState(false, false);
    co_await ownSocialSaved();
    if (friendsChanged)
        friendsChanged();
}

platform::Routine FirebaseManager::AcceptFriend(std::string other) {
    lastFriendResult = FriendResult::Failed;
    const std::string me = myId();
    DataManager* dm = DataManager::instance.get();
    if (me.empty() || !dm || !platform::DatabasePath::isAccountId(other)) {
        platform::Log::warning("friends: no request accepted (not signed in or not an account)");
        co_return;
    }
    // The other record first: the server lets me into the other's friends only while the
    // request still stands in my own pending list.
    bool ok = false;
    co_await changeOtherSocial(other, changeOf(kAdded, me, true), &ok);
    if (!ok || !(dm = DataManager::instance.get()))
        co_return;
    SocialData& own = dm->firebaseSocialData;
    std::vector<std::string> pending = withoutNull(own.friendsPending);
    std::vector<std::string> added = withoutNull(own.friendsAdded);
    removeAll(pending, other);
    if (!contains(added, other))
        added.push_back(other);
    own.friendsPending = pending;
    own.friendsAdded = added;
    dm->Call_Firebase_Save_Social();
    lastFriendResult = FriendResult::Done;
    co_await ownSocialSaved();
    if (friendsChanged)
        friendsChanged();
}

platform::Routine FirebaseManager::DenyFriend(std::string other) {
    lastFriendResult = FriendResult::Failed;
    DataManager* dm = DataManager::instance.get();
    if (!dm || myId().empty())
        co_return;
    std::vector<std::string> pending = withoutNull(dm->firebaseSocialData.friendsPending);
    removeAll(pending, other);
    dm->firebaseSocialData.friendsPending = pending;
    dm->Call_Firebase_Save_Social();
    lastFriendResult = FriendResult::Done;
    co_return;
}

}  // namespace tobrin
