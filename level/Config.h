#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tobrin {

// The level's fixed names and sizes: the zones and the width of the start block.
class Config {
public:
    // A zone's name is its bundle, its block-name prefix and part of its banner and sign keys.
    enum class Zone : int32_t {
        city = 0,
        park = 1,
        cemetery = 2,
        industrial = 3,
        military = 4,
        fair = 5
    };

    static constexpr float STANDARD_BLOCK_WIDTH = 20.0f;
    static constexpr int kZoneCount = 6;

    static std::string ZoneName(Zone zone);
    // The zone of that exact name; false for an unknown name.
    static bool ParseZone(std::string_view name, Zone& out);
    // Every zone but the city, in zone order: the bundles a run may have loaded besides the
    // city's. The one list that restarts and returns to the menu unload from.
    static std::vector<std::string> SideZoneNames();
};

}  // namespace tobrin
