/*
 * Fills a list row from a game record, turning its numbers into text. The shorter Set looks up the
 * default icon and hands over to the longer one.
 */
#include "services/RegisteredUser.h"

#include <charconv>

#include "services/DataManager.h"

namespace tobrin {

void RegisteredUser::Set(const UserData& value, const std::string& newId,
                         const std::string& defaultIcon) {
    id = newId;
    username = value.username;
    email = value.email;
    normalScore = decimalText(value.totalDistance);
    weeklyRunScore = decimalText(value.weeklyRunScore);
    icon = value.activeIcon;
    totalGems = std::to_string(value.totalGems);
    if (icon.empty())
        icon = defaultIcon;
}

void RegisteredUser::Set(const UserData& value, const std::string& newId) {
    DataManager* dm = DataManager::instance.get();
    // Without a data manager the default is empty, so an empty icon stays empty.
    Set(value, newId, dm ? dm->defaultData.activeIcon : std::string());
}

std::string decimalText(float value) {
    char buf[32];
    // to_chars writes no terminating null, hence the string built from the range below.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

}  // namespace tobrin
