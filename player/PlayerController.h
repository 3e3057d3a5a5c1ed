#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Routine.h"
#include "platform/input/InputSource.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Animator.h"
#include "platform/render/ParticleSystem.h"
#include "player/Transformation.h"

namespace tobrin {

class TobrinFollower;

// The hero: runs right at the speed the run gives him, jumps short or long, dashes through
// zombies with a cooldown, is slowed and thrown by hazards, and switches between his forms.
class PlayerController : public platform::Component {
public:
    PLATFORM_COMPONENT(PlayerController, platform::Component)

    enum class ControlsType : int32_t { SmallButtons = 0, BigButtons = 1 };
    enum class ControlsSide : int32_t { jumpRight = 0, dashRight = 1 };

    static inline platform::Ref<PlayerController> instance;

    ControlsType controlsType = ControlsType::SmallButtons;
    // The stored side 0 (a new player's) is the runner's dashRight: dash on the right.
    ControlsSide controlsSide = ControlsSide::dashRight;
    std::vector<Transformation> transformations;
    Transformation activeTransformation;
    platform::LayerMask blockDestroyLayer = platform::LayerMask(0);
    platform::Vec2 blockDestroyOffset{2, 1};
    platform::Vec2 blockDestroySize{6, 4};
    platform::Ref<platform::BoxCollider2D> physicalCollider;
    platform::Ref<platform::BoxCollider2D> triggerCollider;
    platform::Vec2 enemyTRexDetectArea{2.5f, 2};
    platform::Vec2 enemyTRexDetectOffset{1.5f, 1};
    bool canAttack = true;
    bool generalGround = false;
    bool prevGrounded = false;
    bool platformGround = false;
    bool groundedGround = false;
    platform::Ref<platform::GameObject> groundCheck;
    platform::LayerMask groundCheckLayer = platform::LayerMask(0);
    platform::LayerMask platformGroundCheckLayer = platform::LayerMask(0);
    platform::Vec2 sizeGroundCheck{0.6f, 0.1f};
    bool fronted = false;
    platform::Ref<platform::GameObject> frontCheck;
    platform::LayerMask frontCheckLayer = platform::LayerMask(0);
    platform::Vec2 sizeFrontCheck{1, 0.02f};
    float highestPoint = 8;
    float gravity = -60;
    float velocityV = 0;
    float multiplier = 1;
    float jumpForce = 13;
    float jumpTime = 0.3f;
    float jumpTimer = 0;
    bool jumping = false;
    bool pendingJump = false;
    float jumpDelay = 0.1f;
    double jumpDelayTime = 0;
    platform::Ref<platform::Rigidbody2D> rb2D;
    float timeForceScaling = 1;
    bool stablePosition = false;
    bool veryForward = false;
    platform::Ref<platform::GameObject> zombieGrabPoint;
    bool high = false;
    bool pushing = false;
    bool pushKill = false;
    float pushDuration = 1;
    float pushVelocity = 8;
    float pushCoolDown = 1;
    double pushCDTime = 0;
    float pushPunish = 0.1f;
    platform::Ref<platform::ParticleSystem> pushParticles;
    float maxVelocityH = 0;
    float velocityH = 0;
    bool audioListenerEnabled = false;  // the runner's own listener, on during runs
    std::string dashSound = "Dash", landSound = "Land", jumpSound = "Jump", deathSound = "Death";
    float landVolume = 0.5f, jumpVolume = 0.5f, tRexJumpVolume = 0.5f, deathVolume = 0.5f,
          tRexAttackVolume = 0.5f;
    platform::Ref<platform::ParticleSystem> hoverboardDashParticles;
    platform::Ref<platform::GameObject> friendTarget;
    platform::Ref<platform::GameObject> petTarget;
    int32_t bounceCount = 0;
    std::vector<platform::Collider2D*> detectedEnemyB;

    void awake() override;
    void load(const nlohmann::json& data) override;

    // The runner's own step, at the end of the input step.
    void Player_Update();
    void Movement();
    void JumpControl();
    void ApplyGravity();
    void TRexAttack();

    void ButtonDownJump();
    void ButtonUpJump();
    void ButtonDash();
    void StartJump();
    void EndJump();
    void StartPush();
    void EndPush();
    void SlowDown(float amount);
    void Impulse(float force);
    void Bounce();
    void InstantBlockDestroy();
    void CallTransformation(const std::string& name) { startRoutine(TransformInto(name)); }
    platform::Routine TransformInto(std::string name);
    void CallBlink(int32_t mask, bool transformation, bool playerBody) {
        startRoutine(Blink(mask, transformation, playerBody));
    }
    platform::Routine Blink(int32_t mask, bool transformation, bool playerBody);
    void ActivatePet(const std::string& name);
    void RemovePet(TobrinFollower* pet);
    void SetSkin(const std::string& skin, const std::string& hat);
    void EndGame();
    void PlayerReady();
    platform::Routine RemoveRbOnGround();

    // Keyboard controls on desktop and development devices.
    void PC_Controls();
    // The keys of the two actions on this device: the player's binding (LocalData.jumpKey,
    // dashKey) where one is set and bindable, else the device's own (Space and X on the
    // development editor, N and M on Windows). Key::None on phones.
    static platform::Key JumpKey();
    static platform::Key DashKey();
    static platform::Key DefaultJumpKey();
    static platform::Key DefaultDashKey();
    // Key names as the settings file stores them ("Space", "N", "Alpha1"); "" and Key::None for
    // names and keys outside the table.
    static std::string KeyName(platform::Key key);
    static platform::Key KeyByName(std::string_view name);
    // Whether a key may carry an action: not Escape, Return or Tab, which the menus use.
    static bool Bindable(platform::Key key);
    void UpdateControlsHUD();
    // Takes the layout stored in the device settings (as the options menu does, without
    // saving) and shows it.
    void ApplyStoredControls();
    void ControlsTypeModify(int32_t type);
    void ControlsSideModify(int32_t index);

    // Every animation call goes to all controllers of the active form.
    void AnimatorSetTrigger(const std::string& name);
    void AnimatorResetTrigger(const std::string& name);
    // Views, so the names written at the frame's calls are not made into strings each time.
    void AnimatorSetBool(std::string_view name, bool value);
    void AnimatorSetFloat(std::string_view name, float value);
    void AnimatorPlay(const std::string& state);
    // The first controller of the active form (state queries), or nullptr.
    platform::Animator* firstAnimator() const;

    static void registerType();

    static constexpr float kVelocityVLimit = 15;
    static constexpr float kHoverboardSpeed = 1.75f;
    static constexpr float kHoverboardJumpDivisor = 1.5f;
    static constexpr float kFallOffSpeed = -3;
    static constexpr float kPushKillLinger = 0.1f;  // seconds of real time after a dash
    static constexpr float kMineReach = 4;
    static constexpr int32_t kBoingBounces = 3;

private:
    platform::Routine EndPushVar();
    platform::Routine KillDelay(platform::Ref<platform::GameObject> target);
    void setJumpButtonsHold(bool hold);
    nlohmann::json pending_;
};

}  // namespace tobrin
