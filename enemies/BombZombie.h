#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "enemies/ZombieSpecial.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Routine.h"
#include "platform/render/Renderer.h"

namespace tobrin {

// A zombie floating on a balloon above a block: it sinks as the runner comes nearer, lets go
// shortly before he passes under it and blows up on landing or on touching him. Stomped or
// dashed into it dies; the umbrella kind (Poppins) then throws a shower of coins.
class BombZombie : public ZombieSpecial {
public:
    PLATFORM_COMPONENT(BombZombie, ZombieSpecial)

    std::string balloonPrefab = "Balloon";  // template of the "scene" bundle
    std::vector<platform::Ref<platform::Renderer>> balloonRend;
    platform::Ref<platform::GameObject> effect;
    platform::Ref<platform::GameObject> body;
    std::string coinPrefab = "Coin";  // template of the "scene" bundle
    platform::LayerMask groundLayer =
        platform::LayerMask::of({BlockFloorLayer(), OtherGroundLayer()});
    platform::LayerMask playerLayer = platform::LayerMask::of({RunnerLayer()});
    float killImpulse = 10;
    float explosionRange = 2;
    float fallSpeed = 5;
    float explosionDelay = 0.15f;  // seconds of real time from trigger to blast
    float anticipationMargin = 2;
    float anticipationHeight = 4;
    bool balloonDropped = false;
    bool explodeCoins = false;
    float balloonLifetime = 4;  // seconds of game time a let-go balloon stays

    int hurts = 0;        // blast frames that reached the runner
    int coinsThrown = 0;  // coin copies created

    void load(const nlohmann::json& data) override;
    void awake() override;

    // Leaves the balloon behind, once: it floats off on its own.
    void DropBalloon();
    // A Poppins that throws coins: three bursts of eight, 0.3 s of real time apart.
    void DropAllCoins();
    void Bounce();

    bool Falling() const { return falling; }
    bool Detonated() const { return detonated; }
    float PlayerTargetX() const { return playerTargetX; }
    float ZombieTargetY() const { return zombieTargetY; }

    static void registerType();

    static constexpr float kRayLength = 100;
    static constexpr float kStompAngle = 30;  // degrees from its up direction
    static constexpr platform::Vec2 kPushThrow{4, 8};
    static constexpr float kBlastWindow = 0.1f;  // seconds of game time
    static constexpr float kHurtForceY = 15;
    static constexpr float kHurtPush = 6.5f;
    static constexpr int kCoinBursts = 3;
    static constexpr int kCoinsPerBurst = 8;
    static constexpr float kCoinBurstGap = 0.3f;  // seconds of real time
    static constexpr float kCoinImpulse = 5;
    static constexpr float kEffectLifetime = 3;  // seconds of game time after the blast

private:
    void StartSpecial();
    void UpdateSpecial();
    void OnContact(platform::Collider2D* other);
    void OnRunner(PlayerController* runner, platform::Collider2D* collider);
    void CallDetonation();
    platform::Routine Detonation();
    platform::Routine CoinBursts();
    void CoinBurst();

    float playerStartX = 0;
    float playerTargetX = 0;
    float zombieStartY = 0;
    float zombieTargetY = 0;
    bool falling = false;
    bool detonated = false;
    nlohmann::json pending_;
};

}  // namespace tobrin
