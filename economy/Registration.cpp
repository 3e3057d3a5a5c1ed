/*
 * Registers the economy's three component types, guarded by a static flag so that calls after the
 * first do nothing.
 */
#include "economy/Registration.h"

#include "economy/AchievementsManager.h"
#include "economy/DailyRewardManager.h"
#include "economy/StoreManager.h"

namespace tobrin {

void RegisterEconomyTypes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    AchievementsManager::registerType();
    DailyRewardManager::registerType();
    StoreManager::registerType();
}

}  // namespace tobrin
