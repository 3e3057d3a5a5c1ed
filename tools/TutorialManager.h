#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/SingleInstance.h"

namespace tobrin {

// The tutorial. For now only the flags the run reads; the guided first run arrives later.
class TutorialManager : public platform::Component {
public:
    PLATFORM_COMPONENT(TutorialManager, platform::Component)

    enum class TutorialPhase : int32_t {
        Start = 0,
        ShortJump = 1,
        Dash = 2,
        LongJump = 3,
        PowerUps = 4,
        Run = 5,
        End = 6,
        ForceEnd = 7,
        Wait = 8
    };

    static inline platform::Ref<TutorialManager> instance;

    bool playingTutorial = false;
    TutorialPhase tutorialPhase = TutorialPhase::Start;
    std::vector<std::string> longJumpBlocks;  // block templates of the long-jump lesson
    int starts = 0;

    void awake() override {
        platform::claimInstance(instance, this, platform::InstancePolicy::Overwrite);
    }
    void Call_StartTutorial() { ++starts; }
    static bool Playing() { return instance && instance->playingTutorial; }
};

}  // namespace tobrin
