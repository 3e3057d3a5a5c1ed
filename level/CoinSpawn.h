#pragma once
#include <nlohmann/json.hpp>

#include "platform/Component.h"

namespace tobrin {

// A coin spawn point of a block. For now it lays a plain row of coin figures; the coin
// patterns and their draws arrive with the pick-ups.
class CoinSpawn : public platform::Component {
public:
    PLATFORM_COMPONENT(CoinSpawn, platform::Component)

    int coins = 3;         // figures in the row
    float spacing = 1.2f;  // between figures
    int spawns = 0;        // rows laid

    void load(const nlohmann::json& data) override;
    // Lays the row unless the point is not right of `x`; returns whether it did.
    bool Spawn(float x);
    static void registerType();
};

}  // namespace tobrin
