#pragma once
#include <nlohmann/json_fwd.hpp>

#include "enemies/ZombieSpecial.h"

namespace tobrin {

// Paces one kind of special zombie: the first request of a run spawns, then one in every
// `gameChance` requests; once the kind has appeared, the spacing shrinks by one every
// `removeDelay` seconds of run time.
struct SpecialChance {
    SpecialType type = SpecialType::Bomb;
    int chance = 1;
    float removeDelay = 60;

    int current = 0;
    int gameChance = 0;
    float timer = 0;
    bool spawn = false;

    // Starts a run's cycle.
    void Reset();
    // Whether this request spawns; advances the cycle.
    bool Spawn();
    // One frame of run time.
    void Tick(float dt);

    void load(const nlohmann::json& data);
};

}  // namespace tobrin
