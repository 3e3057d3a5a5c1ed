#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Object.h"

namespace tobrin {

// A point of a block where a special zombie may appear from a run distance on, with the
// kinds it may spawn.
struct SpecialZombSpawn {
    // The special zombie kinds: Bomb, McFly, Rocket, Poppins, Bat, Fish.
    static constexpr int kTypeCount = 6;

    platform::Ref<platform::GameObject> spawnPoint;
    int minDistance = 600;
    std::vector<int32_t> zombieType;

    // The kind's number for its name; -1 for an unknown name.
    static int32_t ParseType(const std::string& name);
    static std::string TypeName(int32_t type);
};

}  // namespace tobrin
