/*
 * Translates between a kind's name and its number, which is the name's position in one shared
 * table.
 */
#include "level/SpecialZombSpawn.h"

namespace tobrin {

namespace {
const char* const kTypes[SpecialZombSpawn::kTypeCount] = {"Bomb",    "McFly", "Rocket",
                                                          "Poppins", "Bat",   "Fish"};
}

int32_t SpecialZombSpawn::ParseType(const std::string& name) {
    for (int32_t i = 0; i < kTypeCount; ++i)
        if (name == kTypes[i])
            return i;
    return -1;
}

std::string SpecialZombSpawn::TypeName(int32_t type) {
    // A number outside the table becomes its digits, which ParseType does not read back.
    return type >= 0 && type < kTypeCount ? kTypes[type] : std::to_string(type);
}

}  // namespace tobrin
