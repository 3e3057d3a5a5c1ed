#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Math.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Routine.h"
#include "platform/render/Animator.h"
#include "platform/render/ParticleSystem.h"
#include "player/TobrinFollower.h"
#include "powerups/ProjectileInfo.h"

namespace tobrin {

// The pet of the "Jetpack Dog" power-up: flies at a height above the runner, clear of what
// is above and below it, sweeps a detector ray over the ground ahead and fires rockets at
// live zombies it sees.
class JetpackDog : public TobrinFollower {
public:
    PLATFORM_COMPONENT(JetpackDog, TobrinFollower)

    ProjectileInfo projectile;  // copied into every rocket
    std::vector<platform::Ref<platform::ParticleSystem>> jetpackSmoke;
    platform::LayerMask enemyLayer = platform::LayerMask(0);
    float range = 12;                              // length of the detector ray
    platform::Ref<platform::GameObject> detector;  // its right axis is the ray's direction
    float shootCooldown = 1.5f;
    float shootTimer = 0;
    float velocityYSpeed = 20;  // how fast the vertical speed reaches its target
    float targetY = 0;          // the target vertical speed of this step
    float targetPosY = 4;       // wanted height above the runner
    float targetPosYMargin = 1;
    bool detectedUp = false;
    bool detectedDown = false;
    bool criticalDetectedUp = false;
    bool criticalDetectedDown = false;
    bool inYRange = false;
    bool mustGoUp = false;
    bool mustGoDown = false;
    platform::Vec2 verticalDetect{1.5f, 0.5f};
    float verticalDetectOffset = 1.5f;
    platform::Vec2 criticalVerticalDetect{1, 0.3f};
    float criticalVerticalDetectOffset = 0.8f;
    float fixedTargetYPos = 0;
    bool hit = false;  // the detector ray sees a live zombie
    platform::Ref<platform::Animator> detectorAnim;
    float shootDelay = 0.2f;  // seconds of real time from aiming to firing
    float maxPlayerDistanceY = 8;
    bool awayFromPlayer = false;
    std::string rocketShoot = "RocketShoot";
    float rocketShootVolume = 0.5f;
    std::string projectilePrefab = "Rocket";  // template of the "scene" bundle
    // The detector's sweep: between these angles (degrees about depth), this many sweeps a
    // second, paused while aiming.
    platform::Vec2 detectorSweep{-60, -20};
    float detectorSweepRate = 0.8f;
    bool detectorSweeping = true;

    void load(const nlohmann::json& data) override;
    void awake() override;

    void Pet_Start() { shootTimer = shootCooldown; }
    void Update_Follower() override;
    void EnemyDetect();
    platform::Routine CreateProjectile();
    platform::Routine DetectorActive();
    // Leaves the jetpack's smoke behind to fade out after the dog is gone.
    void Remove_PowerUp() override;

    static void registerType();

    static constexpr float kShootPitchMargin = 0.1f;

private:
    void Sweep(float dt);
    // The vertical speed to reach this step (the first rule that applies).
    float ChooseTargetY() const;
    nlohmann::json pending_;
    float sweepPhase_ = 0;
};

}  // namespace tobrin
