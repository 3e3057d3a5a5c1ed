#pragma once
#include "platform/Component.h"
#include "platform/Math.h"

namespace platform {

// The view onto the world: centred on its object, `orthographicSize` units from the centre
// to the top edge of the screen.
class Camera : public Component {
public:
    PLATFORM_COMPONENT(Camera, Component)

    float orthographicSize = 6.0f;
    Color background{0.53f, 0.76f, 0.92f, 1};

    // The most recently enabled camera, or nullptr.
    static Camera* main();

    void onEnable() override;
    void load(const nlohmann::json& data) override;
    static void registerType();
};

}  // namespace platform
