#include "economy/AchievementsManager.h"

#include <nlohmann/json.hpp>

#include "platform/core/SingleInstance.h"

namespace tobrin {

void AchievementsManager::awake() {
    platform::claimInstance(instance, this, platform::InstancePolicy::KeepFirstDestroyLater);
}

void AchievementsManager::load(const nlohmann::json& data) {
    Component::load(data);
    if (data.contains("achievementsList"))
        achievementsList = data["achievementsList"].get<std::vector<std::string>>();
}

}  // namespace tobrin
