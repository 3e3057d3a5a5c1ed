/*
 * Reads the cut-off from component data; AudioSource passes it on to the audio backend.
 */
#include "platform/audio/AudioLowPassFilter.h"

#include <nlohmann/json.hpp>

#include "platform/core/Fields.h"

namespace platform {

void AudioLowPassFilter::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.get("cutoffFrequency", cutoffFrequency);
}

}  // namespace platform
