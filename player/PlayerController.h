#pragma once
#include "platform/Animator.h"
#include "platform/Component.h"
#include "platform/Layers.h"
#include "platform/Rigidbody2D.h"

namespace tobrin {

// The runner. For now a simple test runner that keeps pace with the speed the run gives him
// on flat ground; jumps, dashes, pushes and forms arrive with the runner issue.
class PlayerController : public platform::Component {
public:
    PLATFORM_COMPONENT(PlayerController, platform::Component)

    static inline platform::Ref<PlayerController> instance;

    float maxVelocityH = 0;  // written by the run each frame
    float currentVelocityH = 0;
    float timeForceScaling = 1;
    bool stablePosition = false;
    bool veryForward = false;
    bool pushing = false;
    bool isJumping = false;
    bool audioListenerEnabled = false;
    platform::LayerMask groundCheckLayer = platform::LayerMask::all();
    platform::Ref<platform::Rigidbody2D> rb;
    platform::Ref<platform::Animator> anim;
    int updates = 0;

    void awake() override;
    void load(const nlohmann::json& data) override;

    // The runner's own step, at the end of the input step.
    void Player_Update();
    // Not jumping, not pushing, running idle.
    void PlayerReady();
    void UpdateControlsHUD() {}
    // The HUD's jump and dash buttons.
    void ButtonDownJump() {}
    void ButtonUpJump() {}
    void StartPush() {}

    static void registerType();
};

}  // namespace tobrin
