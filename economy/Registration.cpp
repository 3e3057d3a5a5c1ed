#include "economy/Registration.h"

#include "economy/AchievementsManager.h"
#include "economy/DailyRewardManager.h"

namespace tobrin {

void RegisterEconomyTypes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    AchievementsManager::registerType();
    DailyRewardManager::registerType();
}

}  // namespace tobrin
