/*
 * Translates zones to names and back through one table, whose order must follow the values of the
 * Zone enum.
 */
#include "level/Config.h"

namespace tobrin {

namespace {
const char* const kZoneNames[Config::kZoneCount] = {"city",       "park",     "cemetery",
                                                    "industrial", "military", "fair"};
}

std::string Config::ZoneName(Zone zone) {
    const int i = static_cast<int>(zone);
    // A value outside the table comes back as its number, so 7 gives "7".
    return i >= 0 && i < kZoneCount ? kZoneNames[i] : std::to_string(i);
}

std::vector<std::string> Config::SideZoneNames() {
    std::vector<std::string> names;
    for (int i = 0; i < kZoneCount; ++i)
        if (static_cast<Zone>(i) != Zone::city)
            names.push_back(kZoneNames[i]);
    return names;
}

// Writes `out` on a match only; an unknown name leaves the caller's value as it was.
bool Config::ParseZone(std::string_view name, Zone& out) {
    for (int i = 0; i < kZoneCount; ++i)
        if (name == kZoneNames[i]) {
            out = static_cast<Zone>(i);
            return true;
        }
    return false;
}

}  // namespace tobrin
