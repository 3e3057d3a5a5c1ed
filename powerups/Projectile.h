#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"
#include "platform/physics/Collider2D.h"
#include "powerups/ProjectileInfo.h"

namespace tobrin {

// A pet's rocket: flies as its info's movement says, kills the zombies it touches and goes
// off on the first thing of its detonation layers, as its info's attack says.
class Projectile : public platform::Component {
public:
    PLATFORM_COMPONENT(Projectile, platform::Component)

    ProjectileInfo info;
    bool detonated = false;
    std::string explosionPrefab = "Rocket Explosion";  // template of the "scene" bundle
    std::string onomatopeya = "BOOM";                  // word shown on a zombie it hits

    void load(const nlohmann::json& data) override;
    void awake() override;
    // Moves by the operation named "Movement_" + movement, then looks for a detonation.
    void update() override;

    void Movement_Direct();
    // Not flown yet: a rocket set to these stands still.
    void Movement_Homing() {}
    void Movement_Parabola() {}
    void DetectDetonation();
    void Detonation_Impact() {}
    void Detonation_Explosion();
    platform::Routine DestroyDelay();
    void GainKill();

    static void registerType();

private:
    // Kills `collider`'s zombie if it is still alive, showing `word`; false when there is none.
    bool KillZombieOf(platform::Collider2D* collider, const std::string& word);
};

}  // namespace tobrin
