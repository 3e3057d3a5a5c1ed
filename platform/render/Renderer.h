#pragma once
#include <string>

#include "platform/base/Math.h"
#include "platform/core/Component.h"

namespace platform {

// Base of everything drawn: colour, visibility, material and render queue. Depth (the
// object's z) orders drawing, farthest first; the render queue orders before depth.
class Renderer : public Component {
public:
    PLATFORM_COMPONENT(Renderer, Component)

    Color color{};
    bool visible = true;
    std::string materialName;
    int renderQueue = 2000;
    int sortingOrder = 0;  // ties at equal queue and depth

    void load(const nlohmann::json& data) override;
};

}  // namespace platform
