/*
 * Chooses or blends the camera group's framing for a screen shape. Lerp reads the wide and narrow
 * records from the current group and writes the result into the record it is called on, so both
 * must be loaded first.
 */
#include "core/CameraResolutionSettings.h"

#include "platform/core/Fields.h"

#include <nlohmann/json.hpp>

#include "core/CameraGroupTrack.h"

namespace tobrin {

void CameraResolutionSettings::Lerp(float ratio) {
    // With no group the record keeps its values.
    CameraGroupTrack* group = CameraGroupTrack::instance.get();
    if (!group)
        return;
    group->screenRatio = ratio;
    const CameraResolutionSettings& big = group->ratioBig;
    const CameraResolutionSettings& small = group->ratioSmall;
    if (ratio > kWideAspect)
        return Set(big);
    if (ratio < kNarrowAspect)
        return Set(small);
    // The divisor is the gap between the two aspects, so t runs from 0 at narrow to 1 at wide. A
    // 16:9 screen gives (1.7778 - 1.3333) / 0.6667, about 0.667: speeds of 6 and 9 blend to 8.
    const float t = (ratio - kNarrowAspect) / 0.666667f;
    auto mix = [t](float a, float b) { return a + (b - a) * t; };
    cameraSpeed = mix(small.cameraSpeed, big.cameraSpeed);
    cameraMarginY = mix(small.cameraMarginY, big.cameraMarginY);
    cameraMarginYHigh = mix(small.cameraMarginYHigh, big.cameraMarginYHigh);
    underCameraYRemoval = mix(small.underCameraYRemoval, big.underCameraYRemoval);
    upperCameraYRemoval = mix(small.upperCameraYRemoval, big.upperCameraYRemoval);
    pushMultiplier = mix(small.pushMultiplier, big.pushMultiplier);
    obstacleSoundRange = mix(small.obstacleSoundRange, big.obstacleSoundRange);
    extraCameraRotation = mix(small.extraCameraRotation, big.extraCameraRotation);
}

void CameraResolutionSettings::load(const nlohmann::json& d) {
    platform::Fields f(d);
    f.get("cameraSpeed", cameraSpeed);
    f.get("cameraMarginY", cameraMarginY);
    f.get("cameraMarginYHigh", cameraMarginYHigh);
    f.get("underCameraYRemoval", underCameraYRemoval);
    f.get("upperCameraYRemoval", upperCameraYRemoval);
    f.get("pushMultiplier", pushMultiplier);
    f.get("obstacleSoundRange", obstacleSoundRange);
    f.get("extraCameraRotation", extraCameraRotation);
}

}  // namespace tobrin
