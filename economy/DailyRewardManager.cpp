#include "economy/DailyRewardManager.h"

#include <vector>

#include "level/Coin.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"

namespace tobrin {
using namespace platform;

void DailyRewardManager::registerType() {
    ComponentRegistry::add<DailyRewardManager>("DailyRewardManager");
}

void DailyRewardManager::awake() {
    claimInstance(instance, this, InstancePolicy::KeepFirstDestroyLater);
}

void DailyRewardManager::CallTakeGem() {
    startRoutine(TakenGem());
}

Routine DailyRewardManager::TakenGem() {
    // The count does not wait for the server's answer (it would make the gems' removal depend
    // on the network); the time is refreshed for the next renewal.
    if (FirebaseManager* fm = FirebaseManager::instance.get())
        fm->startRoutine(fm->GetTimeStamp());
    DataManager* data = DataManager::instance.get();
    if (!data)
        co_return;
    data->firebaseDailyRewardData.gemsTaken += 1;
    if (data->firebaseDailyRewardData.gemsTaken == kGemsPerPeriod) {
        // The allowance is used up: the gems still out there go.
        std::vector<Coin*> gems;
        if (Engine* e = Engine::current())
            for (Coin* c : e->all<Coin>())
                if (c->gem)
                    gems.push_back(c);
        for (Coin* c : gems)
            GameObject::destroy(c->gameObject());
    }
    data->Call_Firebase_Save_DailyReward();
}

bool DailyRewardManager::RenewGemAllowance(int32_t now) {
    DataManager* data = DataManager::instance.get();
    if (!data || now < data->firebaseDailyRewardData.gemsTakenTimeStampReset)
        return false;
    data->firebaseDailyRewardData.gemsTaken = 0;
    data->firebaseDailyRewardData.gemsTakenTimeStampReset = now + dailyGemDropTimeStampMargin;
    data->Call_Firebase_Save_DailyReward();
    return true;
}

}  // namespace tobrin
