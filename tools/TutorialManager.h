#pragma once
#include "platform/Component.h"
#include "platform/Object.h"

namespace tobrin {

// The tutorial. For now only the flags the run reads; the guided first run arrives later.
class TutorialManager : public platform::Component {
public:
    PLATFORM_COMPONENT(TutorialManager, platform::Component)

    enum class TutorialPhase { None, Jump, Dash, LongJump, PowerUp, End, ForceEnd };

    static inline platform::Ref<TutorialManager> instance;

    bool playingTutorial = false;
    TutorialPhase tutorialPhase = TutorialPhase::None;
    int starts = 0;

    void awake() override { instance = this; }
    void Call_StartTutorial() { ++starts; }
    static bool Playing() { return instance && instance->playingTutorial; }
};

}  // namespace tobrin
