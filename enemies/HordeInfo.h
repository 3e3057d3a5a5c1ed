#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/HordeZombie.h"
#include "enemies/SpecialChance.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"
#include "platform/io/Assets.h"
#include "platform/render/ParticleSystem.h"

namespace tobrin {

// The horde's shared record: its figures, the zombie and special-zombie templates, the death
// sounds, the zombie looks in use (no two zombies present at once share one) and the chance
// counters that pace the special zombies.
class HordeInfo : public platform::Component {
public:
    PLATFORM_COMPONENT(HordeInfo, platform::Component)

    // A special zombie template of the "scene" bundle and the kind it is.
    struct Special {
        SpecialType type = SpecialType::Bomb;
        std::string templateName;
    };

    static inline platform::Ref<HordeInfo> instance;

    platform::Ref<platform::GameObject> hordeObject;
    int totalIndex = 0;
    std::vector<HordeZombie> zombiesInHorde;
    std::vector<Special> specialZombies;
    std::vector<std::string> deadSound;   // death sound clip names
    std::string zombiePrefab = "Zombie";  // the ordinary zombie's template in "scene"
    platform::Ref<platform::GameObject> jumpZombie;
    platform::Ref<platform::ParticleSystem> effect;
    std::vector<SpecialChance> zombieChance;

    void awake() override;
    void load(const nlohmann::json& data) override;
    void update() override;

    // Gives every horde figure that takes a random look a distinct one.
    void Randomize();
    // A look index not in use (the first free one if the draws keep missing; any look when
    // none is free).
    int32_t RandomInt();
    void AddZombie(const std::string& zomb);
    void RemoveZombie(const std::string& zomb);
    const std::vector<std::string>& ZombiesInScene() const { return zombiesInScene; }
    bool CanSpawn() const { return canSpawn; }
    bool GetChance(SpecialType special);
    // The template of a special kind; nullptr when the horde has none.
    platform::TemplateAsset* GetSpecial(SpecialType kind) const;
    // The ordinary zombie's template.
    platform::TemplateAsset* ZombieTemplate() const;
    // Starts the chance counters' timers for a run.
    void CallTimers();
    // Clears the horde's dust.
    void Effect();
    // A death sound drawn from the global generator; empty when there is none.
    std::string DeadSound() const;

    // The looks the zombie template carries, by name, in order.
    const std::vector<std::string>& LookNames() const { return lookNames; }
    const std::vector<int32_t>& Added() const { return added; }

    static void registerType();

    static constexpr int kMaxLookDraws = 64;

private:
    platform::Routine ChanceTimer(size_t index);

    nlohmann::json pending_;
    std::vector<std::string> lookNames;
    std::vector<int32_t> added;
    std::vector<std::string> zombiesInScene;
    bool canSpawn = true;
};

}  // namespace tobrin
