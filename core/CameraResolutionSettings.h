#pragma once
#include <nlohmann/json_fwd.hpp>

namespace tobrin {

// One framing of the camera group: follow speed, vertical margins and offsets, obstacle sound
// band and the friend-view rotation. Wide and narrow screens each have one; screens between
// them get a blend.
class CameraResolutionSettings {
public:
    float cameraSpeed = 0;
    float cameraMarginY = 0;
    float cameraMarginYHigh = 0;
    float underCameraYRemoval = 0;
    float upperCameraYRemoval = 0;
    float pushMultiplier = 0;
    float obstacleSoundRange = 0;
    float extraCameraRotation = 0;

    void Set(const CameraResolutionSettings& other) { *this = other; }
    // Fills this record for a screen of aspect `ratio` from the group's wide and narrow framings.
    void Lerp(float ratio);
    void load(const nlohmann::json& data);

    static constexpr float kNarrowAspect = 1.333333f;  // 4:3 and narrower take the narrow framing
    static constexpr float kWideAspect = 2.0f;         // 2:1 and wider take the wide framing
};

}  // namespace tobrin
