#pragma once
#include <vector>

#include <nlohmann/json.hpp>

#include "core/HordeZombie.h"
#include "platform/Component.h"
#include "platform/GameObject.h"

namespace tobrin {

// The horde object's own manager: its zombie figures and the one that leaps to catch the
// runner. For now: the figures' looks and the hooks the run calls; the spawn rules and the
// special-zombie timers arrive with the zombies.
class HordeInfo : public platform::Component {
public:
    PLATFORM_COMPONENT(HordeInfo, platform::Component)

    static inline platform::Ref<HordeInfo> instance;

    std::vector<HordeZombie> zombiesInHorde;
    platform::Ref<platform::GameObject> jumpZombie;
    int timerCalls = 0;

    void awake() override;
    void load(const nlohmann::json& data) override;

    // Gives every figure that takes a random look one of its looks.
    void Randomize();
    // Clears the horde's dust.
    void Effect();
    void CallTimers() { ++timerCalls; }

    static void registerType();

private:
    nlohmann::json pending_;
};

}  // namespace tobrin
