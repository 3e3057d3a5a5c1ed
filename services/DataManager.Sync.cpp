// The backend half of the data manager: the after-frame saves of the three documents, their
// retries and conflict merges, the pending-saves file, the loads at sign-in and the deletion.
#include <algorithm>
#include <chrono>
#include <thread>

#include "economy/AchievementsManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/io/Files.h"
#include "platform/net/DatabasePath.h"
#include "platform/net/DatabaseQuery.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "services/RecordMerge.h"
#include "services/Rijndael.h"
#include "services/SaveFileSettings.h"

namespace tobrin {

using platform::Files;
using platform::HttpClient;
using platform::Log;

namespace {

platform::DatabaseClient* database() {
    FirebaseManager* fm = FirebaseManager::instance.get();
    return fm && !fm->offlineMode ? fm->data.get() : nullptr;
}

platform::DatabasePath documentPath(const std::string& uid, const char* key) {
    return platform::DatabasePath().child("users").account(uid).child(key);
}

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

std::string DataManager::signedInId() const {
    FirebaseManager* fm = FirebaseManager::instance.get();
    if (!fm || fm->offlineMode || !fm->auth || !fm->data || !fm->auth->signedIn())
        return {};
    return fm->auth->userId();
}

DataManager::Sync& DataManager::syncFor(Document d, const std::string& uid) {
    Sync& s = sync(d);
    if (s.uid != uid) {
        // Another account's state means nothing for this one; an answer still to come for it
        // is ignored.
        Sync fresh{s.key, s.logName};
        fresh.uid = uid;
        s = std::move(fresh);
    }
    return s;
}

bool DataManager::Unsaved(Document d) const {
    const Sync& s = sync(d);
    const bool asked =
        d == Document::Game ? saveGame : (d == Document::Daily ? saveDaily : saveSocial);
    return asked || s.wanted || s.inFlight;
}

bool DataManager::AnyUnsaved() const {
    return Unsaved(Document::Game) || Unsaved(Document::Daily) || Unsaved(Document::Social);
}

records::Json DataManager::memoryJson(Document d) {
    switch (d) {
        case Document::Game:
            return firebaseGameData.toJson();
        case Document::Daily:
            return firebaseDailyRewardData.toJson();
        case Document::Social:
            // The backend never holds an empty list: the readers skip the "Null" entry.
            for (auto* list :
                 {&firebaseSocialData.friendsAdded, &firebaseSocialData.friendsPending})
                if (list->empty())
                    list->push_back(SocialData::kNullEntry);
            return firebaseSocialData.toJson();
    }
    return {};
}

void DataManager::applyJson(Document d, const records::Json& merged) {
    switch (d) {
        case Document::Game: {
            UserData r = firebaseGameData;
            r.fromJson(merged);
            firebaseGameData.Set(r);
            break;
        }
        case Document::Daily:
            firebaseDailyRewardData.fromJson(merged);
            break;
        case Document::Social:
            firebaseSocialData.fromJson(merged);
            break;
    }
}

void DataManager::SaveGame() {
    if (readOnly)
        return;
    if (OfflineRecord()) {
        // Offline mode, or no account on a backend: the record lives in offline.dat.
        QueueLocalSave();
        return;
    }
    const float now = static_cast<float>(platform::Time::time());
    if (now == saveGameTime)
        Log::info("SAVE GAME ON SAME FRAME");
    saveGameTime = now;
    const std::string device = DeviceName(GetDevice());
    if (firebaseGameData.platform != device) {
        Log::info("Save Platform");
        firebaseGameData.platform = device;
    }
    if (!GameRecordLoaded()) {
        // Defaults (or half a record) never replace the stored record.
        Log::error(
            "SAVE   -   FIREBASE GAME DATA ERROR: the record was not loaded, nothing is sent");
        return;
    }
    gottenData = true;
    AskSave(Document::Game);
}

void DataManager::AskSave(Document d) {
    if (readOnly || FirebaseManager::IsOffline())
        return;
    const std::string uid = signedInId();
    if (uid.empty()) {
        Log::warning(std::string("SAVE   -   FIREBASE ") + sync(d).logName +
                     " ERROR: nobody is signed in, nothing is sent");
        return;
    }
    syncFor(d, uid).wanted = true;
}

void DataManager::SendDue() {
    // Every frame: nothing to look up unless a document waits.
    if (std::none_of(syncs_.begin(), syncs_.end(), [](const Sync& s) { return s.wanted; }))
        return;
    const std::string uid = signedInId();
    if (uid.empty())
        return;
    const double now = HttpClient::now();
    for (Document d : {Document::Game, Document::Daily, Document::Social}) {
        Sync& s = syncFor(d, uid);
        if (s.wanted && !s.inFlight && now >= s.retryAt)
            Send(d);
    }
}

void DataManager::Send(Document d) {
    Sync& s = sync(d);
    platform::DatabaseClient* db = database();
    if (!db)
        return;
    s.inFlight = true;
    s.wanted = false;  // a request made while this one flies asks again
    if (!s.etag.empty()) {
        Put(d);
        return;
    }
    // Without the backend's tag its copy is read first, so that a write never blindly
    // replaces what another writer put there.
    s.step = Sync::Step::Read;
    s.request = db->rest().getTagged(documentPath(s.uid, s.key));
}

void DataManager::Put(Document d) {
    Sync& s = sync(d);
    s.step = Sync::Step::Write;
    s.sent = memoryJson(d);
    s.request = database()->rest().putIfMatch(documentPath(s.uid, s.key), s.sent, s.etag);
}

void DataManager::PollSaves() {
    for (Document d : {Document::Game, Document::Daily, Document::Social}) {
        Sync& s = sync(d);
        if (s.step != Sync::Step::None && s.request && s.request->done())
            Answered(d);
    }
}

void DataManager::Answered(Document d) {
    Sync& s = sync(d);
    const platform::RestPromise<platform::TaggedJson> answer = *s.request;
    const Sync::Step step = s.step;
    s.request.reset();
    s.step = Sync::Step::None;
    if (s.uid != signedInId() || !database()) {
        // Signed out (or another account) meanwhile: the answer belongs to nobody here.
        s.inFlight = false;
        return;
    }
    // Success is an answer of 200 (or the backend's copy after a conflict), nothing else.
    if (answer.failed() || (answer.status() != 200 && answer.status() != 412)) {
        SaveFailed(
            d, answer.error().empty() ? "HTTP " + std::to_string(answer.status()) : answer.error());
        return;
    }
    const platform::TaggedJson& got = answer.value();
    const records::Json theirs(got.value);
    if (step == Sync::Step::Read || got.conflict) {
        // What memory changed since the base is kept, and so is what the other writer
        // changed: both memory and the backend end with the merge.
        const records::Json ours = memoryJson(d);
        if (!theirs.is_null() && theirs != ours)
            applyJson(d, records::Merge(s.base ? *s.base : records::Json(), ours, theirs));
        s.base = theirs;
        s.etag = !got.etag.empty() ? got.etag : (theirs.is_null() ? "null_etag" : "");
        if (got.conflict && ++s.conflicts > kMaxConflictsInARow) {
            SaveFailed(d, "the document kept changing under the save");
            return;
        }
        Put(d);
        return;
    }
    s.inFlight = false;
    s.base = theirs;
    s.etag = got.etag;  // empty when the backend sent none: the next save reads it first
    s.backoff = 0;
    s.retryAt = 0;
    s.conflicts = 0;
    // A save asked for while this one flew has set `wanted` again and goes out next.
    Log::info(std::string("SAVE   -   FIREBASE ") + s.logName + " SUCCSESFUL");
    if (!pending_.empty() || Files::present(pathOf(pendingFileName)))
        WritePendingFile();
}

void DataManager::SaveFailed(Document d, const std::string& why) {
    Sync& s = sync(d);
    s.inFlight = false;
    s.wanted = true;  // kept, and merged with whatever changes before the retry
    s.conflicts = 0;
    s.backoff = s.backoff <= 0 ? kFirstRetrySeconds : std::min(s.backoff * 2, kLongestRetrySeconds);
    s.retryAt = HttpClient::now() + s.backoff;
    Log::error(std::string("SAVE   -   FIREBASE ") + s.logName + " ERROR: " + why +
               " (sent again in " + std::to_string(static_cast<int>(s.backoff)) + " s)");
    // A program that stops before the retry lands still has it.
    WritePendingFile();
}

bool DataManager::FinishSaves(double seconds) {
    FirebaseManager* fm = FirebaseManager::instance.get();
    if (readOnly || !fm || !fm->http)
        return !AnyUnsaved();
    SaveRequested();  // a request made after the last frame's step
    if (!AnyUnsaved())
        return true;
    // The last chance: a retry waiting for its time is sent now, and again every short while
    // until the time is up.
    constexpr double kPause = 0.25;
    const double end = HttpClient::now() + seconds;
    while (AnyUnsaved() && HttpClient::now() < end) {
        for (Sync& s : syncs_)
            if (s.wanted && !s.inFlight)
                s.retryAt = std::min(s.retryAt, HttpClient::now() + kPause);
        SendDue();
        fm->http->poll();
        PollSaves();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (AnyUnsaved()) {
        Log::warning("saves not on the backend yet: kept in " + pendingFileName +
                     " for the next start");
        WritePendingFile();
        return false;
    }
    return true;
}

void DataManager::ReadPendingFile() {
    if (pendingRead_)
        return;
    pendingRead_ = true;
    const std::string path = pathOf(pendingFileName);
    if (!Files::present(path))
        return;
    std::string error;
    auto bytes = Files::readAll(path, &error, kMaxFileBytes);
    records::Json j = bytes ? platform::parseJson<records::Json>(
                                  Rijndael::Decrypt(*bytes, savefile::kKey), {}, &error)
                            : records::Json(nlohmann::detail::value_t::discarded);
    if (j.is_discarded() || !j.is_object() || !j.contains("uid") || !j["uid"].is_string() ||
        !j.contains("documents") || !j["documents"].is_object()) {
        Log::error(pendingFileName + " holds no readable saves" +
                   (error.empty() ? std::string() : ": " + error));
        keepAside(pendingFileName);
        return;
    }
    pendingUid_ = j["uid"].get<std::string>();
    for (Document d : {Document::Game, Document::Daily, Document::Social}) {
        auto it = j["documents"].find(sync(d).key);
        if (it == j["documents"].end() || !it->is_object() || !it->contains("ours") ||
            !(*it)["ours"].is_object())
            continue;
        pending_[sync(d).key] = {(*it)["ours"],
                                 it->contains("base") ? (*it)["base"] : records::Json()};
    }
}

void DataManager::WritePendingFile() {
    if (readOnly)
        return;
    ReadPendingFile();
    const std::string uid = signedInId();
    records::Json docs = records::Json::object();
    // An earlier session's saves of another account stay until that account signs in.
    const std::string owner = !pending_.empty() ? pendingUid_ : uid;
    if (owner.empty())
        return;
    for (const auto& [key, p] : pending_)
        docs[key] = {{"ours", p.ours}, {"base", p.base}};
    if (owner == uid) {
        for (Document d : {Document::Game, Document::Daily, Document::Social}) {
            Sync& s = sync(d);
            if (s.uid != uid || !Unsaved(d))
                continue;
            docs[sync(d).key] = {{"ours", memoryJson(d)},
                                 {"base", s.base ? *s.base : records::Json()}};
        }
    }
    const std::string path = pathOf(pendingFileName);
    if (docs.empty()) {
        if (Files::present(path))
            Files::remove(path);
        return;
    }
    records::Json file = {{"uid", owner}, {"documents", docs}};
    auto bytes = fileBytes(file);
    std::string error;
    if (!bytes || !Files::writeAtomic(path, *bytes, &error))
        Log::error("the unsaved documents could not be kept in " + pendingFileName +
                   (error.empty() ? std::string() : ": " + error));
}

bool DataManager::TakeLoaded(Document d, const std::string& uid, const records::Json& value,
                             const std::string& etag) {
    Sync& s = syncFor(d, uid);
    s.base = value;
    s.etag = !etag.empty() ? etag : (value.is_null() ? "null_etag" : "");
    ReadPendingFile();
    auto it = pending_.find(sync(d).key);
    if (it == pending_.end() || pendingUid_ != uid)
        return false;
    // The changes an earlier session could not send, merged with what the backend holds.
    const Pending p = it->second;
    pending_.erase(it);
    const records::Json theirs = value.is_null() ? p.base : value;
    applyJson(d, records::Merge(p.base, p.ours, theirs.is_null() ? p.ours : theirs));
    s.wanted = true;
    Log::info(std::string("a save of the ") + s.logName + " left from the last session is sent");
    return true;
}

platform::Routine DataManager::Firebase_Load_Game(std::string id, UserData* loadInto) {
    bool needsSave = false;
    const bool own = !id.empty() && id == signedInId();
    if (!FirebaseManager::IsOffline()) {
        gottenData = false;
        if (own)
            gameLoadFailed = false;
        platform::DatabaseClient* db = database();
        std::string why;
        std::optional<platform::RestPromise<platform::DatabaseSnapshot>> query;
        std::optional<platform::RestPromise<platform::TaggedJson>> read;
        if (!db || !loadInto)
            why = !db ? "no backend" : "no record to load into";
        else if (!platform::DatabasePath::isAccountId(id))
            why = "not an account id";
        double deadline = HttpClient::now() + loadTimeoutSeconds;
        if (why.empty()) {
            // The account exists when the query finds exactly one child; an error of the
            // query is a failed load, never "no account".
            query = db->once(platform::DatabaseQuery(platform::DatabasePath().child("users"))
                                 .orderByKey()
                                 .equalTo(id));
            co_await platform::wait::until(
                [&query, &deadline] { return query->done() || HttpClient::now() > deadline; });
            if (!query->done())
                why = "the account query timed out";
            else if (query->failed())
                why = "the account query failed: " + query->error();
        }
        bool exists = false;
        if (why.empty() && query->value().childCount() == 1) {
            exists = true;
            deadline = HttpClient::now() + loadTimeoutSeconds;
            read = db->rest().getTagged(documentPath(id, "gameData"));
            co_await platform::wait::until(
                [&read, &deadline] { return read->done() || HttpClient::now() > deadline; });
            if (!read->done())
                why = "the record read timed out";
            else if (read->failed())
                why = read->error();
            else if (!read->value().value.is_object() && !read->value().value.is_null())
                why = "not a record";
        }
        if (!why.empty()) {
            // The record keeps what it held; the stored one is never replaced by defaults.
            Log::error("LOAD   -   FIREBASE GAME DATA ERROR *" + id + "*: " + why);
            if (own) {
                gameLoadFailed = true;
                gameLoadedUid_.clear();
                Log::warning(std::string("shown to the player: ") + kLoadErrorKey);
            }
            co_return;
        }
        const records::Json stored = exists ? records::Json(read->value().value) : records::Json();
        if (stored.is_object()) {
            UserData loaded;
            loaded.fromJson(stored);
            loadInto->Set(loaded);
            gottenData = true;
            Log::info("LOAD   -   FIREBASE GAME DATA SUCCSESFUL *" + id + "*");
        } else {
            // No account (or an account node without a game record): a new player.
            loadInto->Set(defaultData);
            gottenData = true;
            needsSave = true;
        }
        if (own && loadInto == &firebaseGameData) {
            gameLoadedUid_ = id;
            if (TakeLoaded(Document::Game, id, stored, exists ? read->value().etag : std::string()))
                needsSave = true;
        }
    }
    if (loadInto && RepairGameRecord(*loadInto))
        needsSave = true;
    if (!FirebaseManager::IsOffline() && own && loadInto) {
        FirebaseManager* fm = FirebaseManager::instance.get();
        if (fm && fm->auth && !fm->auth->isAnonymous()) {
            AchievementsManager::Increment("One Of Us");
            const std::string email = upper(fm->auth->email());
            if (email != firebaseGameData.email)
                firebaseGameData.email = email;
            needsSave = true;
        }
        if (needsSave)
            saveGame = true;
    }
    co_await platform::wait::realSeconds(0.1f);
}

// The signed-in account's social or daily reward record into `into`, with its load lines.
template <class R>
platform::Routine DataManager::LoadOwnDocument(Document d, R* into) {
    const std::string uid = signedInId();
    platform::DatabaseClient* db = database();
    if (uid.empty() || !db)
        co_return;
    const Sync& s = sync(d);
    const double deadline = HttpClient::now() + loadTimeoutSeconds;
    auto read = db->rest().getTagged(documentPath(uid, s.key));
    co_await platform::wait::until(
        [&read, &deadline] { return read.done() || HttpClient::now() > deadline; });
    const records::Json value =
        read.succeeded() ? records::Json(read.value().value) : records::Json();
    if (!read.succeeded() || !value.is_object()) {
        Log::error(std::string("LOAD   -   FIREBASE ") + s.logName + " ERROR *" + uid + "*: " +
                   (!read.done()    ? "timed out"
                    : read.failed() ? read.error()
                                    : "no document there"));
        // A missing document is known to be empty: saves need not read it first.
        if (read.succeeded() && value.is_null())
            TakeLoaded(d, uid, value, read.value().etag);
        co_return;
    }
    R loaded;
    loaded.fromJson(value);
    into->Set(loaded);
    Log::info(std::string("LOAD   -   FIREBASE ") + s.logName + " SUCCSESFUL *" + uid + "*");
    TakeLoaded(d, uid, value, read.value().etag);
}

platform::Routine DataManager::Call_Firebase_Load_Social() {
    return LoadOwnDocument(Document::Social, &firebaseSocialData);
}

platform::Routine DataManager::Call_Firebase_Load_DailyReward() {
    return LoadOwnDocument(Document::Daily, &firebaseDailyRewardData);
}

void DataManager::DeleteID(const std::string& ID) {
    platform::DatabaseClient* db = database();
    if (!db || !platform::DatabasePath::isAccountId(ID)) {
        Log::error("FIREBASE DELETE ERROR");
        return;
    }
    db->rest().remove(platform::DatabasePath().child("users").account(ID));
}

void DataManager::Firebase_Delete() {
    if (FirebaseManager::IsOffline())
        return;
    const std::string uid = signedInId();
    if (uid.empty()) {
        Log::error("FIREBASE DELETE ERROR");
        return;
    }
    DeleteID(uid);
    ResetRecords();
}

void DataManager::StartNewRecords() {
    gameLoadedUid_ = signedInId();
    gameLoadFailed = false;
    gottenData = true;
}

void DataManager::ResetRecords() {
    firebaseGameData.Set(defaultData);
    firebaseSocialData = SocialData();
    firebaseDailyRewardData = DailyRewardData();
    isVip = isCheater = false;
    // Nothing of the deleted account is sent again, and an answer still to come is ignored.
    for (Sync& s : syncs_)
        s = Sync{s.key, s.logName};
    saveGame = saveDaily = saveSocial = false;
    gameLoadedUid_.clear();
    pending_.clear();
    WritePendingFile();
}

void DataManager::ForgetAccount() {
    WritePendingFile();
    // The file now holds the account's unsaved documents: the next load reads it again.
    pendingRead_ = false;
    pending_.clear();
    for (Sync& s : syncs_)
        s = Sync{s.key, s.logName};
    gameLoadedUid_.clear();
    gameLoadFailed = false;
    firebaseGameData.Set(defaultData);
    firebaseSocialData = SocialData();
    firebaseDailyRewardData = DailyRewardData();
    isVip = isCheater = false;
    gottenData = false;
    saveGame = saveDaily = saveSocial = false;
}

}  // namespace tobrin
