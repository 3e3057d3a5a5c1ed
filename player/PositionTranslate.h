#pragma once
#include "platform/base/Math.h"
#include "platform/core/Component.h"

namespace tobrin {

// Moves its object steadily along `direction` (units per second, in the object's own axes),
// twice as fast while the hoverboard speeds the run up. The message "SetDirection" (a 3D
// vector) gives it a new direction.
class PositionTranslate : public platform::Component {
public:
    PLATFORM_COMPONENT(PositionTranslate, platform::Component)

    platform::Vec3 direction{0, 0, 0};

    // One frame's move over `seconds`.
    void Move(float seconds);

    void awake() override;
    void update() override;
    void load(const nlohmann::json& data) override;
    static void registerType();
};

}  // namespace tobrin
