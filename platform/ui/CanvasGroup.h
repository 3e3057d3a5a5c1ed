#pragma once
#include "platform/core/Component.h"

namespace platform {

// Fades and locks a whole branch of the interface: its alpha multiplies every colour below
// it, `interactable` false disables every control below it, and `blocksTouches` false lets
// touches pass through the branch to what lies underneath.
class CanvasGroup : public Component {
public:
    PLATFORM_COMPONENT(CanvasGroup, Component)

    float alpha = 1.0f;
    bool interactable = true;
    bool blocksTouches = true;

    void load(const nlohmann::json& data) override;
};

}  // namespace platform
