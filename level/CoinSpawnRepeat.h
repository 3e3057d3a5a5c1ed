#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"

namespace tobrin {

// A coin fountain: drops a few coins one after another, then sends its object flying off.
class CoinSpawnRepeat : public platform::Component {
public:
    PLATFORM_COMPONENT(CoinSpawnRepeat, platform::Component)

    std::string coinPrefab = "Thrown Coin";              // template of the "scene" bundle
    platform::Ref<platform::GameObject> spawnTransform;  // its own object when not set
    float spawnDelay = 0.65f;
    int spawns = 5;
    platform::Vec3 translateValue{2, 12, 0};  // the mover's direction after the last coin

    void load(const nlohmann::json& data) override;
    void awake() override;
    void update() override;

    int CurrentSpawns() const { return currentSpawns; }
    bool Ended() const { return end; }

    static void registerType();

    static constexpr float kCoinLifetime = 20;  // seconds an emitted coin stays
    static constexpr platform::Vec2 kDropForce{0, -1};

private:
    void Emit();
    void FlyOff();

    nlohmann::json pending_;
    float currentTimer = 0;
    int currentSpawns = 0;
    bool end = false;
};

}  // namespace tobrin
