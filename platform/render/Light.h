#pragma once
#include "platform/base/Math.h"
#include "platform/core/Component.h"

namespace platform {

// A light of the scene: the sun (directional) or a local point light. A drawer scales the
// colours of what it lights by `intensity` (the run's sun dims and brightens this way).
class Light : public Component {
public:
    PLATFORM_COMPONENT(Light, Component)
    enum class Type { Directional, Point };

    Type lightType = Type::Directional;
    Color color{1, 1, 1, 1};
    float intensity = 1;
    float range = 10;  // point lights: reach in world units

    void load(const nlohmann::json& data) override;
    static void registerType();
};

}  // namespace platform
