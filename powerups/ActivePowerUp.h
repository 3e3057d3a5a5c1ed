#pragma once
#include <string>

#include "platform/core/GameObject.h"
#include "powerups/PowerUp.h"

namespace tobrin {

// One running power-up: its own copy of the catalogue entry, its HUD icon and the seconds
// left.
class ActivePowerUp {
public:
    ActivePowerUp() = default;
    // A copy of `entry` (without its start sound), its full duration left.
    explicit ActivePowerUp(const PowerUp& entry);
    // An entry known by its name only, running until it is ended (tools and tests).
    ActivePowerUp(std::string name);
    ActivePowerUp(const char* name) : ActivePowerUp(std::string(name)) {}

    PowerUp powerUp;
    platform::Ref<platform::GameObject> icon;
    float timer = 0;  // seconds left

    // Copies the power-up fields, the icon and the timer.
    void Set(const ActivePowerUp& temp);
    // True once: the first time the timer is down to the warning seconds.
    bool TakeWarning();
    bool Warned() const { return blinked_; }
    // Ends this power-up through the power-up manager.
    void EndPowerUp();

    static constexpr float kWarningSeconds = 3;

private:
    bool blinked_ = false;
};

}  // namespace tobrin
