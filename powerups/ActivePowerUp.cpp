/*
 * Fills running power-up entries from a catalogue entry, a bare name or another entry, gives the
 * expiry warning once, and ends an entry early by passing its name to the manager.
 */
#include "powerups/ActivePowerUp.h"

#include <limits>
#include <utility>

#include "powerups/PowerUpManager.h"

namespace tobrin {

ActivePowerUp::ActivePowerUp(const PowerUp& entry) {
    powerUp.Set(entry);
    timer = entry.cooldown;
}

ActivePowerUp::ActivePowerUp(std::string name) : timer(std::numeric_limits<float>::infinity()) {
    powerUp.name = std::move(name);
}

// The warning flag is not copied, so the target keeps its own.
void ActivePowerUp::Set(const ActivePowerUp& temp) {
    powerUp.Set(temp.powerUp);
    icon = temp.icon;
    timer = temp.timer;
}

bool ActivePowerUp::TakeWarning() {
    if (blinked_ || timer > kWarningSeconds)
        return false;
    blinked_ = true;
    return true;
}

void ActivePowerUp::EndPowerUp() {
    const std::string name = powerUp.name;  // this entry leaves the list while it ends
    if (PowerUpManager* m = PowerUpManager::instance.get())
        m->EndPowerUp(name);
}

}  // namespace tobrin
