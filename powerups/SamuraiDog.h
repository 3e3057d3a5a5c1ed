#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Math.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Routine.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/ParticleSystem.h"
#include "player/TobrinFollower.h"

namespace tobrin {

// The pet of the "Samurai Dog" power-up: runs with the runner and, seeing a live zombie just
// ahead, dashes forward slashing every zombie in its path.
class SamuraiDog : public TobrinFollower {
public:
    PLATFORM_COMPONENT(SamuraiDog, TobrinFollower)

    platform::LayerMask enemyLayer = platform::LayerMask(0);
    platform::Ref<platform::GameObject> enemyDetectPivot;  // origin of the forward ray
    float detectRange = 3;
    platform::Ref<platform::GameObject> enemyAttackOverlap;  // centre of the slash box
    platform::Vec2 attackOverlap{1.6f, 1.6f};
    float pushDuration = 1;
    float pushCoolDown = 1;  // from one dash's start to the next allowed one
    double pushCDTime = 0;   // game clock when the next dash is allowed
    float pushPunish = 0.1f;
    platform::Ref<platform::ParticleSystem> pushParticles;
    std::string onomatopeya = "POW";  // word shown on a slashed zombie
    std::string swordSlash = "SwordSlash";
    float soundVolume = 0.5f;

    void load(const nlohmann::json& data) override;
    void awake() override;

    void Pet_Start() {}
    void Update_Follower() override;
    platform::Routine Attack();
    void StartPush();
    void EndPush();
    void GainKill();
    void Remove_PowerUp() override;

    static void registerType();

    static constexpr int kEnemyLayer = 9;  // where the layer table does not name "Enemy"
    static constexpr float kSlashPitchMargin = 0.1f;

private:
    // Kills the live zombie `collider` belongs to; false when there is none.
    bool Slash(platform::Collider2D* collider);
    nlohmann::json pending_;
};

}  // namespace tobrin
