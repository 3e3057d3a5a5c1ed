#include "enemies/SpecialChance.h"

#include <nlohmann/json.hpp>

#include "level/SpecialZombSpawn.h"
#include "platform/core/Fields.h"

namespace tobrin {

void SpecialChance::Reset() {
    current = 0;
    spawn = false;
    gameChance = chance;
    timer = removeDelay;
}

bool SpecialChance::Spawn() {
    const bool yes = current == 0;
    if (yes)
        spawn = true;
    ++current;
    // The spacing shrinks while the cycle runs, so `current` can overtake it: wrap on
    // reaching or passing it, or that kind would never come back.
    if (current >= gameChance)
        current = 0;
    return yes;
}

void SpecialChance::Tick(float dt) {
    if (!spawn || gameChance <= 0)
        return;
    timer -= dt;
    if (timer <= 0) {
        gameChance -= 1;
        timer = removeDelay;
    }
}

void SpecialChance::load(const nlohmann::json& d) {
    if (!d.is_object())
        return;
    platform::Fields f(d);
    if (f.has("type")) {
        const nlohmann::json& t = f.raw("type");
        const int32_t v = t.is_string() ? SpecialZombSpawn::ParseType(t.get<std::string>())
                          : t.is_number_integer() ? t.get<int32_t>()
                                                  : -1;
        if (v >= 0)
            type = static_cast<SpecialType>(v);
    }
    f.get("chance", chance);
    f.get("removeDelay", removeDelay);
}

}  // namespace tobrin
