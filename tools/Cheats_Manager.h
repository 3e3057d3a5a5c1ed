#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/SingleInstance.h"

namespace tobrin {

// The developer cheats. For now only the two flags the run reads.
class Cheats_Manager : public platform::Component {
public:
    PLATFORM_COMPONENT(Cheats_Manager, platform::Component)

    static inline platform::Ref<Cheats_Manager> instance;

    bool hasCheated = false;
    bool cheatsActive = false;
    bool godModeActive = false;
    bool spawnEffects = true;  // effects such as the poison floor's are shown

    void awake() override {
        platform::claimInstance(instance, this, platform::InstancePolicy::Overwrite);
    }
};

}  // namespace tobrin
