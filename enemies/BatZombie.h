#pragma once
#include <nlohmann/json.hpp>

#include "enemies/ZombieSpecial.h"
#include "platform/base/Math.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Routine.h"

namespace tobrin {

// A bat of a group hanging above a block: one bat of the group drops when the runner comes
// close, flies at him low, swipes once to slow him and climbs away. Stomped it dies and
// bounces him up; dashed into it is thrown away.
class BatZombie : public ZombieSpecial {
public:
    PLATFORM_COMPONENT(BatZombie, ZombieSpecial)

    enum class BatState : int32_t { Idle = 0, Fall = 1, Advance = 2, Attack = 3, Escape = 4 };

    BatState batState = BatState::Idle;
    float distanceMargin = 6;  // x ahead of the runner at which it drops
    float safetyMargin = 5;    // lower bound of the drop distance drawn for the chosen bat
    float fallSpeed = 6;       // also its climbing speed when escaping
    float forwardSpeed = 6;
    float startForwardMarginY = 1;
    float attackMarginX = 1;
    float yVelocityMultiplier = 20;  // units per second squared
    float killImpulse = 10;
    platform::Ref<platform::GameObject> hitBoxPoint;
    platform::Vec2 hitBoxSize{1.2f, 2.4f};
    platform::LayerMask playerLayer = platform::LayerMask::of({RunnerLayer()});
    float playerSlowdown = 6;

    int hits = 0;  // attacks that reached the runner

    void load(const nlohmann::json& data) override;
    void awake() override;

    // Makes it the bat of its group that acts, with a drawn drop distance.
    void Randomize();
    // Keeps it out of the group's choice and idle.
    void DontRandomize();
    float GetRandomMargin() const;
    void Bounce();

    bool FallBat() const { return fallBat; }
    bool DontRandomizeSet() const { return dontRandomize; }
    platform::Vec2 Distance() const { return distance; }

    static void registerType();

    static constexpr float kChooseDelay = 0.25f;  // seconds before a bat makes its choice
    static constexpr float kAdvanceHeight = 3.3f;
    static constexpr float kDepthDamping = -5;
    static constexpr float kAttackWindup = 0.2f;  // seconds of game time
    static constexpr float kAttackWindow = 0.2f;
    static constexpr float kAttackSpeedX = 4;
    static constexpr platform::Vec2 kPushThrow{4, 8};
    static constexpr platform::Vec2 kBounceDrop{0, -6};

private:
    platform::Routine StartSpecial();
    platform::Routine AttackRoutine();
    void UpdateSpecial();
    void UpdateIdle(float runnerX);
    // True when the bat reached its flying height and keeps its velocity this frame.
    bool UpdateFall(float dt);
    void UpdateAdvance();
    void OnContact(platform::Collider2D* other);

    bool dontRandomize = false;
    bool fallBat = false;
    float targetVelocityY = 0;
    float targetVelocityX = 0;
    platform::Vec2 distance{};
    float zombieStartY = 0;
    float zombieTargetY = kAdvanceHeight;
    float playerStartZ = 0;
    float zombieStartZ = 0;
    nlohmann::json pending_;
};

}  // namespace tobrin
