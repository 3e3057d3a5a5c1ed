/*
 * Counts an item's timer down by one frame per call.
 */
#include "powerups/ItemCooldown.h"

#include "platform/core/Engine.h"

namespace tobrin {

bool ItemCooldown::RemoveTimer() {
    timer -= platform::Time::deltaTime();
    return timer <= 0;
}

}  // namespace tobrin
