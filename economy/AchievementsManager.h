#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "tools/FrameTrace.h"

namespace tobrin {

// The achievements manager. For now only its catalogue, whose length the game record's
// progress list must reach; progress, pop-ups and claims arrive with the achievements.
class AchievementsManager : public platform::Component {
public:
    PLATFORM_COMPONENT(AchievementsManager, platform::Component)

    static inline platform::Ref<AchievementsManager> instance;

    std::vector<std::string> achievementsList;  // achievement names, by index

    // Progress arrives later: for now the name goes to the run's optional call record.
    void IncrementAchievement(const std::string& name) {
        FrameTrace::called("AchievementsManager.IncrementAchievement", this, name);
    }
    static void Increment(const std::string& name) {
        if (instance)
            instance->IncrementAchievement(name);
    }

    void awake() override;
    void load(const nlohmann::json& data) override;
};

}  // namespace tobrin
