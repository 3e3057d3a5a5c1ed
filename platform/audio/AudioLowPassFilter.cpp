#include "platform/audio/AudioLowPassFilter.h"

#include <nlohmann/json.hpp>

namespace platform {

void AudioLowPassFilter::load(const nlohmann::json& data) {
    Component::load(data);
    cutoffFrequency = data.value("cutoffFrequency", cutoffFrequency);
}

}  // namespace platform
