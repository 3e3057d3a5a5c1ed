#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Routine.h"
#include "platform/io/Assets.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Animator.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "powerups/ActivePowerUp.h"

namespace tobrin {

class PlayerController;

// Everything that runs beside the hero (the pets, the friend companion): keeps a point of the
// runner in reach at his speed, jumps holes and walls on its own, is thrown back beside him
// when it lags or falls, blinks before its power-up ends and pops in with a spawn effect.
class TobrinFollower : public platform::Component {
public:
    PLATFORM_COMPONENT(TobrinFollower, platform::Component)

    bool useGravity = true;  // walks and jumps; flying pets leave it off
    platform::Ref<platform::Animator> animator;
    platform::Ref<platform::GameObject> target;  // the point it follows
    bool forward = false;                        // the target is ahead
    bool inRange = false;                        // within targetMargin of the target
    float fastSpeed = 2;                         // extra speed when lagging
    float slowSpeed = 2;                         // less speed when ahead
    float targetMargin = 1;                      // half-width of the in-range band
    platform::Ref<PlayerController> tobrin;
    bool grounded = false;
    bool prevGrounded = false;
    platform::Ref<platform::GameObject> groundCheck;
    platform::LayerMask groundCheckLayer = platform::LayerMask(0);
    platform::Vec2 sizeGroundCheck{1, 0.02f};
    bool fronted = false;
    platform::Ref<platform::GameObject> frontCheck;
    platform::LayerMask frontCheckLayer = platform::LayerMask(0);
    platform::Vec2 sizeFrontCheck{1, 0.02f};
    platform::Ref<platform::GameObject> holeJumpDetect;  // origin of the downward hole ray
    platform::Ref<platform::GameObject> wallJumpDetect;  // origin of the forward wall ray
    float gravity = -60;
    float velocityV = 0;
    float jumpForce = 0;
    float jumpTime = 0.3f;
    float holeJumpForce = 13;
    float holeJumpTime = 0.3f;
    float wallJumpForce = 13;
    float wallJumpTime = 0.3f;
    float jumpTimer = 0;
    bool jumping = false;  // a jump is in its held phase
    bool jump = false;     // a jump is requested
    float jumpDelay = 0.1f;
    double jumpDelayTime = 0;
    float wallJumpDetectMargin = 1;  // length of the wall ray
    platform::Ref<platform::Rigidbody2D> rb2D;
    float initialVelocityH = 1;
    float maxVelocityH = 0;
    float velocityH = 0;
    bool pushing = false;  // dashing
    float pushVelocity = 14;
    bool blinkActive = false;
    int32_t blinks = 0;
    std::vector<platform::Ref<platform::Renderer>> body;
    ActivePowerUp activePU;  // the power-up that brought this pet
    platform::Ref<platform::ParticleSystem> spawn;
    bool wasntInGame = false;  // no run was in progress at the last movement step
    int32_t holeFrames = 0;
    int respawns = 0;  // times thrown back beside its target

    // Creates a follower from `prefab` in the scene, named `name`, following `target`, brought
    // by `activePU`, and respawns it there. Logs and answers nullptr when it cannot.
    static TobrinFollower* Create(const platform::TemplateAsset* prefab, const std::string& name,
                                  const ActivePowerUp& activePU, platform::GameObject* target);

    void load(const nlohmann::json& data) override;
    void awake() override;
    void update() override;

    // The type's own step, sent by name to the follower's object every frame.
    virtual void Update_Follower() {}
    // Called by name when the runner dismisses the pet, right before it is destroyed.
    virtual void Remove_PowerUp() {}

    void Movement();
    void JumpDetect();
    void JumpControl();
    void ApplyGravity();
    void StartJump(float force, float time);
    // Back beside its target, a little above it, with a short jump.
    void Respawn();
    void SlowDown(float amount);
    void StartBlink();
    platform::Routine Blink();
    platform::Routine Activate();

    static void registerType();

    static constexpr float kRespawnLag = 10;  // units behind the target
    static constexpr float kRespawnHeight = 1.5f;
    static constexpr float kRespawnJumpForce = 10;
    static constexpr float kRespawnJumpTime = 0.1f;
    static constexpr float kInRangeSlower = 0.1f;
    static constexpr float kVelocityVLimit = 20;
    static constexpr float kHoleRayLength = 100;
    static constexpr int32_t kHoleFramesToJump = 3;
    static constexpr int32_t kBlinkToggles = 50;
    static constexpr float kBlinkToggleSeconds = 0.1f;  // real time
    static constexpr float kSpawnShowDelay = 0.15f;     // real time
    static constexpr float kSpawnBodyDelay = 0.1f;      // real time

protected:
    // A friend companion that places itself at its target skips the follower's own motion.
    virtual bool FollowsInstantly() const { return false; }
    void SetTrigger(std::string_view name) const;
    void SetBool(std::string_view name, bool value) const;
    void SetFloat(std::string_view name, float value) const;

private:
    nlohmann::json pending_;
};

}  // namespace tobrin
