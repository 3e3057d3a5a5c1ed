#include "economy/Registration.h"

#include "economy/DailyRewardManager.h"

namespace tobrin {

void RegisterEconomyTypes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    DailyRewardManager::registerType();
}

}  // namespace tobrin
