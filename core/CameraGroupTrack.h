#pragma once
#include <vector>

#include <nlohmann/json.hpp>

#include "core/CameraResolutionSettings.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"

namespace platform {
class Collider2D;
}

namespace tobrin {

// The moving frame of the run: carries the camera and the dead zone, follows the runner up
// and down, drags the horde behind at its own speed and marks the lines of the screen (the
// horde's back point, the runner's front line, the revive and friend points).
class CameraGroupTrack : public platform::Component {
public:
    PLATFORM_COMPONENT(CameraGroupTrack, platform::Component)

    static inline platform::Ref<CameraGroupTrack> instance;

    float weatherPercent = 0;
    std::vector<platform::Ref<platform::GameObject>> weatherEffects;
    platform::Ref<platform::Camera> cam;
    platform::Ref<platform::GameObject> cameraContainer;
    platform::Ref<platform::GameObject> target;
    bool trackX = true;
    platform::Ref<platform::GameObject> focus;
    platform::Ref<platform::GameObject> revivePoint;
    CameraResolutionSettings ratioBig;
    CameraResolutionSettings ratioSmall;
    CameraResolutionSettings currentRatio;
    float lerp = 0;
    float cameraVelocity = 0;
    float velocityH = 0;
    float cameraAcceleration = 0;
    float hordeVelocity = 0;
    float hordeVelocityH = 0;
    float hordeSpeedMultiplier = 1;
    float hordeAcceleration = 0;
    float hordeInRangeMargin = 0.5f;
    bool hordeInRange = false;
    platform::Vec3 hordeStartPos{};
    platform::Ref<platform::ParticleSystem> effect;
    platform::Vec2 obstacleDetect{3, 4};
    platform::Vec2 obstacleDetectOffset{0, 1};
    platform::LayerMask obstacleLayer = platform::LayerMask::all();
    platform::Ref<platform::GameObject> friendSpawnPosition;
    platform::Ref<platform::GameObject> farestHordePoint;
    platform::Ref<platform::GameObject> backPosition;
    platform::Ref<platform::GameObject> frontPosition;
    platform::Ref<platform::GameObject> veryFrontPosition;
    platform::Ref<platform::GameObject> extraCameraPivot;
    platform::Ref<platform::GameObject> horde;

    float screenRatio = 0;  // the aspect the framing was blended for

    void awake() override;
    void start() override;
    void load(const nlohmann::json& data) override;

    // The after-frame step of the run.
    void ThisUpdate();
    void FollowAndFocus();
    void Movement();
    void RandomizeWeather();
    bool I_Can_See(float x) const;
    // How far right of the group's origin the runner may get before the group moves with him:
    // the very-front line plus a margin, well inside the screen's right edge.
    float MaxLead() const;

    static constexpr float kPivotTurnSpeed = 10.0f;  // degrees per second
    static constexpr float kHoverboardFactor = 1.75f;
    static constexpr float kCatchCrawl = 0.1f;   // speed share during the horde's catch
    static constexpr float kMaxHordeLag = 8.0f;  // units behind the back point
    static constexpr float kLeadMargin = 0.5f;   // units past the very-front line

private:
    bool touchingLogged_ = false;  // the runner's harmless contact with the reach was written
    std::vector<platform::Collider2D*> hitsScratch_;  // the reach's overlaps, storage kept
    nlohmann::json pending_;  // references by path, resolved once the whole scene exists
    void resolveReferences();
};

}  // namespace tobrin
