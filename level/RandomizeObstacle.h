#pragma once
#include <vector>

#include <nlohmann/json.hpp>

#include "level/Obstacle.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace tobrin {

// A group of obstacle variants of a block of which the level shows one, drawn from the
// "Obstacles" stream; the tutorial shows its own short- and long-jump variants instead.
class RandomizeObstacle : public platform::Component {
public:
    PLATFORM_COMPONENT(RandomizeObstacle, platform::Component)

    std::vector<platform::Ref<Obstacle>> obstacle;
    platform::Ref<Obstacle> tutorialObstacle;
    platform::Ref<Obstacle> longJump;
    bool activateOne = true;

    void awake() override;
    void load(const nlohmann::json& data) override;
    // Shows one variant; only variants right of `x` change.
    void Randomize(float x);
    void Activate(Obstacle* temp, float x);
    void Deactivate(Obstacle* temp, float x);
    static void registerType();

    // How near (in x) a tutorial obstacle may come to another block's obstacle.
    static constexpr float kTutorialMarginX = 6;

private:
    nlohmann::json pending_;
};

}  // namespace tobrin
