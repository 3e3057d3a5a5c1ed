#pragma once
#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"

namespace tobrin {

// A coin or gem of the level: drawn to the runner by the magnet, picked up once for the
// run's count (a coin also counts for its pattern), or removed without paying.
class Coin : public platform::Component {
public:
    PLATFORM_COMPONENT(Coin, platform::Component)

    int32_t value = 1;
    // The look; on pick-up its object and everything below it are hidden.
    platform::Ref<platform::Renderer> sprite;
    platform::Ref<platform::ParticleSystem> coinEffect;
    platform::Ref<platform::ParticleSystem> gemEffect;
    bool gem = false;
    float playerRange = 6;     // distance at which the magnet takes hold
    float speedToPlayer = 24;  // magnet speed, units per second
    float spinSpeed = 0;       // turns of the look per second, drawn by its width

    void load(const nlohmann::json& data) override;
    void awake() override;
    void start() override;
    void update() override;

    // Credits the pick-up once, when it may be picked up.
    void Pickup();
    // Removes the coin without crediting it.
    void DestoyCoin();
    // Makes this pick-up a gem (or a coin again): the flag, the look and the "Gem" flag of
    // its animator, when it has one.
    void SetGem(bool isGem);

    bool MagnetActive() const { return magnetActive; }
    bool Picked() const { return picked; }
    bool CanPickup() const { return canPickup; }

    static void registerType();

    static constexpr float kGuardRange = 1;       // created this near the runner: not at once
    static constexpr float kGuardSeconds = 0.5f;  // real time before it may be picked up
    static constexpr float kEffectSeconds = 2;    // a detached effect lives this long

private:
    void showLook();
    void hideSprite();
    void releaseEffect(platform::ParticleSystem* effect);
    platform::Routine PickupGuard();

    nlohmann::json pending_;
    platform::Ref<platform::GameObject> coinLook_;
    platform::Ref<platform::GameObject> gemLook_;
    bool magnetActive = false;
    bool picked = false;
    bool canPickup = true;
};

}  // namespace tobrin
