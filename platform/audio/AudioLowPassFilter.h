#pragma once
#include "platform/core/Component.h"

namespace platform {

// Muffles the audio source on its object: frequencies above the cut-off fade out.
class AudioLowPassFilter : public Component {
public:
    PLATFORM_COMPONENT(AudioLowPassFilter, Component)

    float cutoffFrequency = 5000.0f;  // Hz

    void load(const nlohmann::json& data) override;
};

}  // namespace platform
