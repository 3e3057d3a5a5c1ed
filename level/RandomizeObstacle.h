#pragma once
#include <vector>

#include <nlohmann/json.hpp>

#include "level/Obstacle.h"
#include "platform/Component.h"
#include "platform/Object.h"

namespace tobrin {

// A group of obstacle variants of a block of which the level shows one. For now the variants
// are its children that carry an `Obstacle`; the tutorial's variants arrive with the hazards.
class RandomizeObstacle : public platform::Component {
public:
    PLATFORM_COMPONENT(RandomizeObstacle, platform::Component)

    std::vector<platform::Ref<Obstacle>> obstacle;
    bool activateOne = true;

    void awake() override;
    void load(const nlohmann::json& data) override;
    // Shows one variant drawn from "Obstacles"; only variants right of `x` change.
    void Randomize(float x);
    void Activate(Obstacle* temp, float x);
    void Deactivate(Obstacle* temp, float x);
    static void registerType();
};

}  // namespace tobrin
