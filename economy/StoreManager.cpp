// StoreManager: the catalogue, ownership, counts, festivals, granting, hat levels and the
// currency arithmetic.
#include "economy/StoreManager.h"

#include <algorithm>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "economy/AchievementsManager.h"
#include "platform/base/JsonRead.h"
#include "platform/base/Log.h"
#include "platform/core/Fields.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "services/DataManager.h"

namespace tobrin {
using namespace platform;

namespace {

// Walks this many hats before the level routine waits for the end of the frame.
constexpr int kHatsPerFrame = 7;
// The gold price per hat level that `Fix` writes.
constexpr int32_t kFixGoldPerLevel = 1000;
// More catalogue entries than any store shows: the rest of an oversized list is ignored.
constexpr size_t kMaxItems = 1000;

// Points into the data manager's own record, so a change made through it is a change to the game
// record itself. Null without a data manager; callers test for that before they use it.
UserData* record() {
    DataManager* data = DataManager::instance.get();
    return data ? &data->firebaseGameData : nullptr;
}

bool contains(const std::vector<std::string>& list, const std::string& code) {
    return std::find(list.begin(), list.end(), code) != list.end();
}

// A 32-bit number of the authored data, clamped into range; `fallback` when absent.
int32_t readInt32(const nlohmann::json& v, int32_t fallback) {
    if (v.is_number_integer()) {
        // The JSON library keeps non-negative parsed integers as unsigned. They are capped before
        // the cast to signed, since a value beyond the int64_t range would turn negative there and
        // then clamp to the wrong end. 3000000000 gives 2147483647.
        const int64_t n = v.is_number_unsigned()
                              ? static_cast<int64_t>(std::min<uint64_t>(
                                    v.get<uint64_t>(), std::numeric_limits<int32_t>::max()))
                              : v.get<int64_t>();
        return static_cast<int32_t>(std::clamp<int64_t>(n, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Only NaN differs from itself. It has to leave here, because a clamp would pass it on to
        // the cast.
        if (d != d)
            return fallback;
        // Clamping comes before the cast, as converting a double outside the int32_t range is
        // undefined. The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<int32_t>(std::clamp<double>(d, std::numeric_limits<int32_t>::min(),
                                                       std::numeric_limits<int32_t>::max()));
    }
    return fallback;
}

// Accepts a number from 0 to 4 or an exact, case-sensitive name. Null counts as "not given" and
// succeeds. Both on null and on failure `out` keeps its value, so callers set their default first
// and use the result only to decide on a warning.
bool readFestival(const nlohmann::json& v, StoreFestival& out) {
    static const std::pair<const char*, StoreFestival> kNames[] = {
        {"None", StoreFestival::None},
        {"Halloween", StoreFestival::Halloween},
        {"Christmas", StoreFestival::Christmas},
        {"Summer", StoreFestival::Summer},
        {"SaintPatricks", StoreFestival::SaintPatricks}};
    if (v.is_null())
        return true;
    if (v.is_number_integer()) {
        const int64_t n = v.get<int64_t>();
        if (n >= 0 && n <= 4) {
            out = static_cast<StoreFestival>(n);
            return true;
        }
    } else if (v.is_string()) {
        for (const auto& [name, f] : kNames)
            if (v.get<std::string>() == name) {
                out = f;
                return true;
            }
    }
    return false;
}

// Each currency is read on its own: a missing key arrives as null, which readInt32 answers with
// the price already in `cost`. {"gems": 5} sets the gems and leaves the gold price alone.
void readCost(Fields& f, Cost& cost) {
    const nlohmann::json& c = f.raw("cost");
    if (c.is_object()) {
        cost.goldCoins = readInt32(c.value("goldCoins", nlohmann::json()), cost.goldCoins);
        cost.gems = readInt32(c.value("gems", nlohmann::json()), cost.gems);
    }
}

// One item in its authored form; false (and a log line) when it has no name.
bool readItem(const nlohmann::json& data, StoreItem& item, const char* list) {
    if (!data.is_object()) {
        Log::warning(std::string("StoreManager: an entry of ") + list + " is not an object");
        return false;
    }
    Fields f(data);
    f.get("name", item.name);
    // The name is the key that lookups and the record's owned lists use, and an empty name in the
    // record means that no hat or friend is worn. A nameless item could not be told from that, so
    // it is refused.
    if (item.name.empty()) {
        Log::warning(std::string("StoreManager: an entry of ") + list + " has no name");
        return false;
    }
    f.get("available", item.available);
    f.get("published", item.published);
    // A failed read leaves the festival the item was constructed with, so the item stays in the
    // list and only the log tells of it.
    if (!readFestival(f.raw("festival"), item.festival))
        Log::warning("StoreManager: " + item.name + " names an unknown festival; it has none");
    readCost(f, item.cost);
    const nlohmann::json& colors = f.raw("colors");
    if (colors.is_array())
        for (const auto& c : colors)
            item.colors.push_back(Templates::readColor(c, Color{}));
    return true;
}

// Reads any list whose item type derives from StoreItem, keeping the authored order, which the
// index lookups and MaxHatLevel depend on. `extra` reads the fields that only one item type has;
// it runs after readItem accepted the entry, so it may rely on an object with a name.
template <class T>
void readList(const nlohmann::json& list, std::vector<T>& out, const char* name,
              void (*extra)(const nlohmann::json&, T&) = nullptr) {
    // Emptied before the checks, so that reading again replaces the items instead of adding to
    // them, and an absent list ends up empty.
    out.clear();
    if (!list.is_array()) {
        if (!list.is_null())
            Log::warning(std::string("StoreManager: ") + name + " is not a list");
        return;
    }
    for (const auto& e : list) {
        // Counts accepted items, not entries: refused ones use up no room. The test comes before
        // the entry is read, so a list of exactly 1000 good items ends without the warning.
        if (out.size() == kMaxItems) {
            Log::warning(std::string("StoreManager: ") + name + " has more than " +
                         std::to_string(kMaxItems) + " items; the rest are left out");
            break;
        }
        T item;
        if (!readItem(e, item, name))
            continue;
        if (extra)
            extra(e, item);
        out.push_back(std::move(item));
    }
}

// Needs an object, since value() throws on other JSON types; readItem has checked that by the time
// readList calls this.
void readHatLevel(const nlohmann::json& data, StoreItem_Hat& hat) {
    hat.level = readInt32(data.value("level", nlohmann::json()), hat.level);
}

void readPlacement(Fields& f, Vec3& pos, Vec3& rot, Vec3& scale, float& blend) {
    f.getVec3("localPosition", pos);
    f.getVec3("localRotation", rot);
    f.getVec3("localScale", scale);
    f.get("blendShape", blend);
}

template <class Items>
int32_t publishedIn(const Items& items) {
    return static_cast<int32_t>(
        std::count_if(items.begin(), items.end(), [](const StoreItem& i) { return i.published; }));
}

// 0 stands for the first item, for no match and for an empty list alike. Check that the list has
// items before using the result as an index, and use inCatalogue where absence matters.
template <class Items>
int32_t indexOf(const Items& items, const std::string& name) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name)
            return static_cast<int32_t>(i);
    return 0;
}

template <class Items>
bool inCatalogue(const Items& items, const std::string& name) {
    return std::any_of(items.begin(), items.end(),
                       [&](const StoreItem& i) { return i.name == name; });
}

}  // namespace

// ---- Hat placement data ----

SpecificSkinVariation HatCoordinates::GetCoordinates(const std::string& skin) const {
    // A variation authored for this skin wins, the first one if several share the name. Other
    // skins get the hat's general placement, returned under the skin's name so that callers handle
    // both cases alike.
    for (const SpecificSkinVariation& v : specificVariations)
        if (v.skinName == skin)
            return v;
    SpecificSkinVariation own;
    own.skinName = skin;
    own.localPosition = localPosition;
    own.localRotation = localRotation;
    own.localScale = localScale;
    own.blendShape = blendShape;
    return own;
}

bool HatInfo::SkinHasHatsBlocked(const std::string& target) const {
    return contains(blockedHatsSkins, target);
}

// The pointer leads into hatInfo's own list, so it must not be kept across a ReadHatInfo, which
// replaces that list.
const HatCoordinates* HatInfo::Find(const std::string& hat) const {
    for (const HatCoordinates& c : hatCoordinates)
        if (c.hatName == hat)
            return &c;
    return nullptr;
}

// ---- Life ----

void StoreManager::registerType() {
    ComponentRegistry::add<StoreManager>("StoreManager");
}

void StoreManager::awake() {
    claimInstance(instance, this, InstancePolicy::Overwrite);
    // The authored text is a fallback: skins or hats filled in before waking keep it from being
    // read, as the read would overwrite them.
    if (skinCost.empty() && hatCost.empty() && !catalogueText.empty())
        ReadCatalogue(parseJson(catalogueText));
    if (hatInfo.hatCoordinates.empty() && !hatInfoText.empty())
        ReadHatInfo(parseJson(hatInfoText));
}

void StoreManager::start() {
    // The repair comes first so that the totals shown below are the corrected ones. A save is
    // requested only when something was changed.
    if (UserData* r = record(); r && RepairRecord(*r))
        requestSave();
    SetFadeScores();
    // Back to 0 so that UpdateHatLevel begins at level 1 and works the level out again from the
    // hats owned.
    currentHatLv = 0;
    CallUpdateHatLevel();
}

void StoreManager::onDisable() {
    // Its routines stop with it: no animation is left marked as running.
    adding = end = gainAdding = gainEnd = false;
    // No icon is in flight once the routines have stopped. The totals are then rewritten from the
    // record, so a count-up that was cut short does not leave a halfway number on screen.
    currency = 0;
    SetFadeScores();
}

void StoreManager::onDestroy() {
    // With the Overwrite policy a newer store may already hold the instance; the older one must
    // not clear it when it goes.
    if (instance.get() == this)
        instance = nullptr;
}

void StoreManager::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.getColor("available", available);
    f.getColor("goldColor", goldColor);
    f.getColor("gemsColor", gemsColor);
}

// Anything but an object is refused before the first list is touched, so a bad text leaves the
// present catalogue standing.
void StoreManager::ReadCatalogue(const nlohmann::json& c) {
    if (!c.is_object()) {
        Log::error("StoreManager: the catalogue is not an object");
        return;
    }
    Fields f(c);
    readList(f.raw("skinCost"), skinCost, "skinCost");
    readList(f.raw("hatCost"), hatCost, "hatCost", &readHatLevel);
    readList(f.raw("friendCost"), friendCost, "friendCost");
    avatarPages.clear();
    if (const nlohmann::json& pages = f.raw("avatarPages"); pages.is_array())
        for (const auto& p : pages) {
            if (!p.is_object())
                continue;
            AvatarPage page;
            page.pageName = p.value("pageName", "");
            // The item limit applies to each page separately. A page whose list cannot be read is
            // still added, with no items, so the pages after it keep their positions.
            readList(p.value("iconCostList", nlohmann::json()), page.iconCostList, "iconCostList");
            avatarPages.push_back(std::move(page));
        }
    goldPacks.clear();
    // A pack is known by its position, so the authored order counts. Amounts below 0 become 0.
    if (const nlohmann::json& packs = f.raw("goldPacks"); packs.is_array())
        for (const auto& p : packs)
            if (p.is_object())
                goldPacks.push_back({std::max(0, readInt32(p.value("gems", nlohmann::json()), 0)),
                                     std::max(0, readInt32(p.value("gold", nlohmann::json()), 0))});
    // A catalogue read replaces the whole catalogue: what it leaves out takes its default.
    currentFestival = Festival::None;
    if (!readFestival(f.raw("currentFestival"), currentFestival))
        Log::warning("StoreManager: the festival in season is unknown; none is");
    // 0 makes the getters count the items marked as published, so a count that is left out means
    // "count them".
    publishedSkins = readInt32(f.raw("publishedSkins"), 0);
    publishedHats = readInt32(f.raw("publishedHats"), 0);
    publishedAvatars = readInt32(f.raw("publishedAvatars"), 0);
    publishedFriends = readInt32(f.raw("publishedFriends"), 0);
    usernameChangeGemsCost = readInt32(f.raw("usernameChangeGemsCost"), usernameChangeGemsCost);
    resurrectionGemCost = std::max(0, readInt32(f.raw("resurrectionGemCost"), resurrectionGemCost));
    f.get("baseSkin", baseSkin);
    // Only logged. RepairRecord skips the equipment checks of an empty list, so a missing section
    // does not take off what the player wears.
    if (skinCost.empty() || hatCost.empty() || friendCost.empty() || avatarPages.empty())
        Log::warning("StoreManager: the catalogue lacks skins, hats, friends or avatar pages");
}

void StoreManager::ReadHatInfo(const nlohmann::json& info) {
    if (!info.is_object()) {
        Log::error("StoreManager: the hat placements are not an object");
        return;
    }
    Fields f(info);
    // Starts from an empty set, so placements of an earlier read do not mix with the new ones.
    hatInfo = HatInfo{};
    f.get("blockedHatsSkins", hatInfo.blockedHatsSkins);
    const nlohmann::json& list = f.raw("hatCoordinates");
    if (!list.is_array())
        return;
    for (const auto& e : list) {
        if (!e.is_object() || hatInfo.hatCoordinates.size() == kMaxItems)
            continue;
        Fields h(e);
        HatCoordinates c;
        h.get("hatName", c.hatName);
        readPlacement(h, c.localPosition, c.localRotation, c.localScale, c.blendShape);
        if (const nlohmann::json& vars = h.raw("specificVariations"); vars.is_array())
            for (const auto& v : vars) {
                if (!v.is_object())
                    continue;
                Fields s(v);
                // Starts from the type's own defaults, not from the hat's general placement: a
                // variation has to be authored in full, not as a difference from the hat.
                SpecificSkinVariation sv;
                s.get("skinName", sv.skinName);
                readPlacement(s, sv.localPosition, sv.localRotation, sv.localScale, sv.blendShape);
                c.specificVariations.push_back(std::move(sv));
            }
        hatInfo.hatCoordinates.push_back(std::move(c));
    }
}

// ---- Currency ----

int32_t StoreManager::ClampedAdd(int32_t total, int32_t amount) {
    // Added in 64 bits, where two 32-bit numbers cannot overflow, then clamped. 2147483640 + 100
    // stops at 2147483647, and 30 + -50 stops at 0.
    const int64_t sum = static_cast<int64_t>(total) + amount;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, 0, std::numeric_limits<int32_t>::max()));
}

namespace {
int32_t addTo(int32_t& total, int32_t amount, const char* what) {
    const int32_t next = StoreManager::ClampedAdd(total, amount);
    // The exact sum differs from the stored one only when the clamp took effect. The message
    // quotes the old total, so it has to be built before the assignment.
    if (static_cast<int64_t>(total) + amount != next)
        Log::warning(std::string("StoreManager: ") + what + " " + std::to_string(total) + " + " +
                     std::to_string(amount) + " stops at " + std::to_string(next));
    total = next;
    return next;
}
}  // namespace

int32_t StoreManager::AddGold(int32_t amount) {
    UserData* r = record();
    return r ? addTo(r->totalCoins, amount, "gold") : 0;
}

int32_t StoreManager::AddGems(int32_t amount) {
    UserData* r = record();
    return r ? addTo(r->totalGems, amount, "gems") : 0;
}

bool StoreManager::TakeCurrency(int32_t gold, int32_t gems) {
    UserData* r = record();
    // A negative price counts as 0; subtracting it would add currency instead.
    gold = std::max(0, gold);
    gems = std::max(0, gems);
    // Both currencies are checked before either is taken, so it is all or nothing. With 100 gold
    // and 2 gems, a price of 50 gold and 3 gems fails and the 100 gold stay. Saving and refreshing
    // the display are left to the caller.
    if (!r || r->totalCoins < gold || r->totalGems < gems)
        return false;
    r->totalCoins -= gold;
    r->totalGems -= gems;
    return true;
}

void StoreManager::AddCurrencyAnimated(int32_t gold, int32_t gems, GameObject* startSpawn,
                                       bool save) {
    if (StoreManager* s = instance.get()) {
        // The amounts are handed to the routine along with the save, hence the return: going on
        // would add them a second time.
        s->startRoutine(s->Call_AddCurrencyAnim(gold, gems, startSpawn, save));
        return;
    }
    AddGold(gold);
    AddGems(gems);
    if (save)
        if (DataManager* data = DataManager::instance.get())
            data->Call_Firebase_Save_Game();
}

void StoreManager::requestSave() const {
    if (DataManager* data = DataManager::instance.get())
        data->Call_Firebase_Save_Game();
}

// ---- Ownership ----

bool StoreManager::SkinUnlocked(const std::string& code) const {
    // Without a record nothing counts as owned; the other three checks answer the same way.
    const UserData* r = record();
    return r && contains(r->skinList, code);
}

bool StoreManager::HatUnlocked(const std::string& code) const {
    const UserData* r = record();
    return r && contains(r->hatList, code);
}

bool StoreManager::AvatarUnlocked(const std::string& code) const {
    const UserData* r = record();
    return r && contains(r->iconList, code);
}

bool StoreManager::FriendUnlocked(const std::string& code) const {
    const UserData* r = record();
    return r && contains(r->friendList, code);
}

bool StoreManager::CheckIfIconEquiped(const std::string& tempIcon) const {
    const UserData* r = record();
    return r && r->activeIcon == tempIcon;
}

std::string StoreManager::AvatarBundle(const std::string& name) const {
    // The || is evaluated before the ?:, so this reads "(empty or a store avatar) ? avatar :
    // achievements". A name found on no page is taken for an achievement's badge.
    return name.empty() || FindAvatar(name) ? "avatar" : "achievements";
}

bool StoreManager::RepairRecord(UserData& r) const {
    bool changed = false;
    // Call it before changing the field, as the messages quote the value being replaced.
    auto fix = [&](const std::string& why) {
        Log::warning("StoreManager: the game record " + why);
        changed = true;
    };
    if (r.totalCoins < 0) {
        fix("held " + std::to_string(r.totalCoins) + " gold; it holds 0");
        r.totalCoins = 0;
    }
    if (r.totalGems < 0) {
        fix("held " + std::to_string(r.totalGems) + " gems; it holds 0");
        r.totalGems = 0;
    }
    // Has to come before the check of the worn skin, which falls back to the base skin and needs
    // it to be owned by then.
    if (!baseSkin.empty() && !contains(r.skinList, baseSkin)) {
        fix("lacked the base skin " + baseSkin + "; it is owned again");
        r.skinList.insert(r.skinList.begin(), baseSkin);
    }
    // An empty catalogue would make every skin look unknown, so the check waits for a filled one.
    // Unlike the hat and the friend, an empty skin name gets no exemption: it is replaced by the
    // base skin.
    if (!skinCost.empty() &&
        (!inCatalogue(skinCost, r.activeSkin) || !contains(r.skinList, r.activeSkin))) {
        fix("wore the skin \"" + r.activeSkin + "\", unknown or not owned; it wears " + baseSkin);
        r.activeSkin = baseSkin;
    }
    // An empty name is the valid state of wearing no hat and needs no repair.
    if (!r.activeHat.empty() && !hatCost.empty() &&
        (!inCatalogue(hatCost, r.activeHat) || !contains(r.hatList, r.activeHat))) {
        fix("wore the hat \"" + r.activeHat + "\", unknown or not owned; it wears none");
        r.activeHat.clear();
    }
    if (!r.activeFriend.empty() && !friendCost.empty() &&
        (!inCatalogue(friendCost, r.activeFriend) || !contains(r.friendList, r.activeFriend))) {
        fix("brought the friend \"" + r.activeFriend + "\", unknown or not owned; none comes");
        r.activeFriend.clear();
    }
    return changed;
}

// ---- Index lookups ----

int32_t StoreManager::GetSkinIndex(const std::string& tempSkin) const {
    return indexOf(skinCost, tempSkin);
}

int32_t StoreManager::GetHatIndex(const std::string& tempHat) const {
    return indexOf(hatCost, tempHat);
}

int32_t StoreManager::GetFriendIndex(const std::string& tempFriend) const {
    return indexOf(friendCost, tempFriend);
}

// The index is within the avatar's own page, and the page is not reported: the second avatar of
// the third page gives 1. As with the other lookups, 0 may also mean that there is none.
int32_t StoreManager::GetAvatarIndex(const std::string& tempAvatar) const {
    for (const AvatarPage& p : avatarPages)
        for (size_t i = 0; i < p.iconCostList.size(); ++i)
            if (p.iconCostList[i].name == tempAvatar)
                return static_cast<int32_t>(i);
    return 0;
}

// Tells absence apart from the first item, which GetAvatarIndex cannot. The pointer leads into the
// catalogue and ends with the next ReadCatalogue.
const StoreItem* StoreManager::FindAvatar(const std::string& name) const {
    for (const AvatarPage& p : avatarPages)
        for (const StoreItem& i : p.iconCostList)
            if (i.name == name)
                return &i;
    return nullptr;
}

// ---- Counts ----

int32_t StoreManager::GetPublishedSkins() const {
    return publishedSkins != 0 ? publishedSkins : publishedIn(skinCost);
}

int32_t StoreManager::GetPublishedHats() const {
    return publishedHats != 0 ? publishedHats : publishedIn(hatCost);
}

int32_t StoreManager::GetPublishedFriends() const {
    return publishedFriends != 0 ? publishedFriends : publishedIn(friendCost);
}

int32_t StoreManager::GetPublishedAvatars() const {
    if (publishedAvatars != 0)
        return publishedAvatars;
    int32_t n = 0;
    for (const AvatarPage& p : avatarPages)
        n += publishedIn(p.iconCostList);
    return n;
}

int32_t StoreManager::GetStoreUnlockedAvatars() const {
    const UserData* r = record();
    if (!r)
        return 0;
    // The record's icon list can also hold badges that are on no store page, and a name may occur
    // twice. For the icons A, A and a badge, with A in the store, the result is 1.
    std::set<std::string> counted;
    for (const std::string& name : r->iconList)
        if (FindAvatar(name))
            counted.insert(name);
    return static_cast<int32_t>(counted.size());
}

namespace {
std::string counter(size_t owned, int32_t published) {
    return std::to_string(owned) + " / " + std::to_string(published);
}
}  // namespace

std::string StoreManager::UpdateUnlockedSkins() const {
    const UserData* r = record();
    return counter(r ? r->skinList.size() : 0, GetPublishedSkins());
}

std::string StoreManager::UpdateUnlockedHats() const {
    const UserData* r = record();
    return counter(r ? r->hatList.size() : 0, GetPublishedHats());
}

std::string StoreManager::UpdateUnlockedFriends() const {
    const UserData* r = record();
    return counter(r ? r->friendList.size() : 0, GetPublishedFriends());
}

std::string StoreManager::UpdateUnlockedAvatars() const {
    return counter(static_cast<size_t>(GetStoreUnlockedAvatars()), GetPublishedAvatars());
}

// ---- Festivals ----

const char* StoreManager::FestivalName(Festival f) {
    switch (f) {
        case Festival::None:
            return "None";
        case Festival::Halloween:
            return "Halloween";
        case Festival::Christmas:
            return "Christmas";
        case Festival::Summer:
            return "Summer";
        case Festival::SaintPatricks:
            return "SaintPatricks";
    }
    return "None";
}

std::string StoreManager::FestivalBadge(Festival f) {
    return f == Festival::None ? std::string() : std::string("Festival_") + FestivalName(f);
}

// With no festival in season, every festival item the player does not own is out of season. Owning
// the item lifts the restriction.
bool StoreManager::OutOfSeason(const StoreItem& item, bool owned) const {
    return item.festival != Festival::None && item.festival != currentFestival && !owned;
}

// ---- Granting ----

CustomProduct StoreManager::UnlockProduct(const CustomProduct& product) {
    CustomProduct copy = product;
    UserData* r = record();
    if (!r)
        return CustomProduct{};
    auto grant = [](std::vector<std::string>& names, std::vector<std::string>& owned) {
        // Collected first and removed afterwards, as erasing inside the loop would invalidate it.
        // Each duplicate removes one occurrence: with A, B, A to grant and B owned, A is added,
        // then B and the second A count as duplicates, and one A remains.
        std::vector<std::string> duplicates;
        for (const std::string& name : names) {
            if (contains(owned, name))
                duplicates.push_back(name);
            else
                owned.push_back(name);
        }
        for (const std::string& d : duplicates)
            if (auto it = std::find(names.begin(), names.end(), d); it != names.end())
                names.erase(it);
    };
    grant(copy.skinReward, r->skinList);
    grant(copy.hatReward, r->hatList);
    grant(copy.avatarReward, r->iconList);
    grant(copy.friendReward, r->friendList);
    AddGold(copy.goldReward);
    AddGems(copy.gemsReward);
    // Requested once, after all the grants, so the save covers the whole bundle.
    requestSave();
    SetFadeScores();
    UpdateBuyGoldButtons(ShopScreen());
    // The list now holds only newly owned hats, and without one of those no level can have become
    // complete.
    if (!copy.hatReward.empty())
        CallUpdateHatLevel();
    return copy;
}

// Lines come in the order skins, hats, avatars. Given the product that UnlockProduct returns, a
// name owned before gets no line.
std::vector<StoreReward> StoreManager::BuildUnlockReward(const CustomProduct& product) const {
    std::vector<StoreReward> lines;
    using T = StoreReward::StoreRewardType;
    for (const std::string& n : product.skinReward)
        lines.push_back({n, T::Skin, 0});
    for (const std::string& n : product.hatReward)
        lines.push_back({n, T::Hat, 0});
    for (const std::string& n : product.avatarReward)
        lines.push_back({n, T::Avatar, 0});
    return lines;
}

// ---- Hats ----

int32_t StoreManager::MaxHatLevel() const {
    // Takes the last entry without searching, so the catalogue must end with a hat of the highest
    // level.
    return hatCost.empty() ? 0 : hatCost.back().level;
}

bool StoreManager::HatLocked(const StoreItem_Hat& hat) const {
    // A hat of the current level is open: at level 2 a level 3 hat is locked and a level 2 hat is
    // not. Festival hats are governed by OutOfSeason instead.
    return hat.level > currentHatLv && hat.festival == Festival::None;
}

void StoreManager::Fix() {
    // Level 4 costs 4000 gold. The product is formed in 64 bits, as it would pass the int32_t
    // range from level 2147484 on. Gem prices, and the gold price of hats at level 0 or below,
    // stay as authored.
    for (StoreItem_Hat& h : hatCost)
        if (h.level > 0)
            h.cost.goldCoins = static_cast<int32_t>(std::min<int64_t>(
                int64_t{kFixGoldPerLevel} * h.level, std::numeric_limits<int32_t>::max()));
}

RoutineHandle StoreManager::CallUpdateHatLevel() {
    return startRoutine(UpdateHatLevel());
}

// Checks whether the player owns the available hats of the current level and, if so, moves one
// level up. It spreads the walk over several frames, so other code, including a second pass, may
// run in between.
Routine StoreManager::UpdateHatLevel() {
    bool complete = true;
    int examined = 0;
    if (currentHatLv <= 0)
        currentHatLv = 1;
    // The level under examination is held locally, because currentHatLv can change during the
    // waits.
    const int32_t level = currentHatLv;
    // By index: the catalogue does not change while the routine waits, but a copy of the
    // names is not needed either.
    for (size_t i = 0; i < hatCost.size(); ++i) {
        const StoreItem_Hat& h = hatCost[i];
        // Hats that are not available do not hold a level back. A level that no hat has passes as
        // complete, so a gap in the authored levels does not stop the climb.
        if (h.level == level && h.available && !HatUnlocked(h.name))
            complete = false;
        // With 20 hats the routine waits after the 7th and the 14th.
        if (++examined % kHatsPerFrame == 0)
            co_await wait::nextFrame();
    }
    // A second pass may have raised the level during the waits. If two passes examine level 2 and
    // one moves on to 3, the other finds 3 instead of 2 and ends here, without counting the
    // achievement again.
    if (!complete || currentHatLv != level)
        co_return;
    AchievementsManager::Increment("Hat Lv" + std::to_string(level));
    currentHatLv = level + 1;
    // The next level may be complete already, so the routine awaits itself and can climb several
    // levels in one go; the nested pass takes its own copy of the raised level.
    if (currentHatLv < MaxHatLevel())
        co_await UpdateHatLevel();
}

}  // namespace tobrin
