/*
 * Holds what is kept about a player as plain members with a JSON form. The field list is used
 * twice: the base class saves and loads by it, and Set copies by it. Loading changes only the
 * members whose key is present, so a partial record leaves the rest at their current values.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "services/RecordJson.h"
#include "services/Stats.h"

namespace tobrin {

// The player's game record: name, lifetime statistics, currencies, best distances, owned and
// worn items, achievement progress.
class UserData : public records::StoredRecord<UserData> {
public:
    std::string username;
    std::string email;  // upper case; empty for an anonymous account
    std::string platform;
    // Loaded key by key into the existing object, so a stored record lacking one counter leaves
    // that counter alone.
    Stats stats;
    int32_t totalCoins = 0;
    int32_t totalGems = 0;
    // Leaderboard rows take their normal score from this field, not from the one of the same name
    // in stats.
    float totalDistance = 0;
    float weeklyRunScore = 0;
    std::vector<std::string> skinList;
    std::string activeSkin = "Tobrin";
    std::vector<std::string> iconList;
    // May stay empty; a row built from this record then shows the default icon.
    std::string activeIcon;
    std::vector<std::string> hatList;
    std::string activeHat;
    std::vector<std::string> friendList;
    std::string activeFriend;
    // Merge joins this list by position, so an index must keep its meaning between saves.
    std::vector<int32_t> achievements;

    // Copies every field of `temp`; the statistics go into this record's own Stats object.
    void Set(const UserData& temp);

    static constexpr auto fields() {
        using records::field;
        // Set copies only what is listed here, so a member left out would be missing from copies
        // made with it as well as from the JSON.
        return std::tuple{field("username", &UserData::username),
                          field("email", &UserData::email),
                          field("platform", &UserData::platform),
                          field("stats", &UserData::stats),
                          field("totalCoins", &UserData::totalCoins),
                          field("totalGems", &UserData::totalGems),
                          field("totalDistance", &UserData::totalDistance),
                          field("weeklyRunScore", &UserData::weeklyRunScore),
                          field("skinList", &UserData::skinList),
                          field("activeSkin", &UserData::activeSkin),
                          field("iconList", &UserData::iconList),
                          field("activeIcon", &UserData::activeIcon),
                          field("hatList", &UserData::hatList),
                          field("activeHat", &UserData::activeHat),
                          field("friendList", &UserData::friendList),
                          field("activeFriend", &UserData::activeFriend),
                          field("achievements", &UserData::achievements)};
    }
};

}  // namespace tobrin
