#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Component.h"

namespace tobrin {

// One coin pattern a spawn point may place, with its weight.
struct CoinInfo {
    std::string coin;   // pattern template of the "scene" bundle
    int32_t index = 1;  // weight
};

// A coin spawn point of a block: places one pattern, chosen by weight from the level's
// "Randomize Money" stream, as its child.
class CoinSpawn : public platform::Component {
public:
    PLATFORM_COMPONENT(CoinSpawn, platform::Component)

    std::vector<CoinInfo> prefabs;
    int spawns = 0;  // patterns asked for here (the point was not left of the given x)

    void load(const nlohmann::json& data) override;
    // Replaces the point's pattern with a new one, unless the point is left of `x`.
    void Spawn(float x);
    // Authoring aid: names the point "CoinSpawn " + its place among its siblings.
    void Rename();
    // Each pattern repeated by its weight, in order.
    static std::vector<std::string> WeightedList(const std::vector<CoinInfo>& prefabs);
    // The entry at `place` of WeightedList(prefabs), without building the list; empty past
    // its end.
    static const std::string& PatternAt(const std::vector<CoinInfo>& prefabs, int32_t place);
    static void registerType();

    static constexpr const char* kTutorialPattern = "Complex 1";
};

}  // namespace tobrin
