#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"

namespace tobrin {

// The power-up manager. For now: its lists, its frame step and the queries the run makes;
// the catalogue, activation and effects arrive with the power-ups.
class PowerUpManager : public platform::Component {
public:
    PLATFORM_COMPONENT(PowerUpManager, platform::Component)

    static inline platform::Ref<PowerUpManager> instance;

    std::vector<std::string> itemsInScene;
    std::vector<std::string> itemsOnCooldown;
    std::vector<std::string> usedPowerUps;
    std::vector<std::string> activePowerUps;  // names of the power-ups in effect
    bool powerUpStop = false;                 // the activation cinematic holds the run
    int steps = 0;

    void awake() override;
    void Step();
    void LoseAllPowerUps() { activePowerUps.clear(); }
    void RemoveAllCooldown() { itemsOnCooldown.clear(); }
    bool IsPowerUpActive(const std::string& name) const {
        return std::find(activePowerUps.begin(), activePowerUps.end(), name) !=
               activePowerUps.end();
    }
    bool IsSpeederActive() const { return IsPowerUpActive("Hoverboard"); }
    // A destroyer form is on: the runner breaks what he meets.
    bool IsDestroyerActive() const {
        return IsPowerUpActive("T Rex") || IsPowerUpActive("Dancing Coffin") ||
               IsPowerUpActive("Hoverboard");
    }
};

}  // namespace tobrin
