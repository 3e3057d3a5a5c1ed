#include "powerups/ItemCooldown.h"

#include "platform/Engine.h"

namespace tobrin {

bool ItemCooldown::RemoveTimer() {
    timer -= platform::Time::deltaTime();
    return timer <= 0;
}

}  // namespace tobrin
