#include "powerups/PowerUpManager.h"

#include "core/FrameTrace.h"
#include "platform/SingleInstance.h"

namespace tobrin {

void PowerUpManager::awake() {
    platform::claimInstance(instance, this, platform::InstancePolicy::KeepFirst);
}

void PowerUpManager::Step() {
    FrameTrace::note("PowerUpManager.Step");
    ++steps;
}

}  // namespace tobrin
