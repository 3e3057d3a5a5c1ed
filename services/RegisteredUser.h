#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "services/RecordJson.h"
#include "services/UserData.h"

namespace tobrin {

// One row of a leaderboard or of the friends list, built from backend data. Never stored.
class RegisteredUser {
public:
    std::string id;
    std::string username;
    std::string email;
    std::string normalScore;     // decimal text of the record's best distance
    std::string weeklyRunScore;  // decimal text of the weekly score
    std::string icon;
    bool vip = false;
    std::string totalGems;

    void Set(const RegisteredUser& value) { *this = value; }
    // Builds the row from a game record; an empty avatar becomes `defaultIcon`. `vip` is kept.
    void Set(const UserData& value, const std::string& newId, const std::string& defaultIcon);
    // As above, with the avatar of the data manager's new-player template as the default.
    void Set(const UserData& value, const std::string& newId);
};

// Decimal text of a float that reads back to the same value ("1234.5", "0").
std::string decimalText(float value);

}  // namespace tobrin
