#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/SingleInstance.h"
#include "tools/FrameTrace.h"

namespace tobrin {

// Sound effects and voices. For now it plays nothing: the calls go to the run's optional call
// record ("SoundManager.PlaySound" with the clip name, "SoundManager.PlayVoice" with
// "character:voice"), which tests read.
class SoundManager : public platform::Component {
public:
    PLATFORM_COMPONENT(SoundManager, platform::Component)

    static inline platform::Ref<SoundManager> instance;

    void PlaySound(const std::string& clip, float volume, float pitchMargin) {
        (void)volume;
        (void)pitchMargin;
        FrameTrace::called("SoundManager.PlaySound", this, clip);
    }

    void awake() override {
        platform::claimInstance(instance, this, platform::InstancePolicy::KeepFirstDestroyLater);
    }
    void PlayVoice(const std::string& voiceName, const std::string& character, bool random) {
        (void)random;
        FrameTrace::called("SoundManager.PlayVoice", this, character + ":" + voiceName);
    }
};

}  // namespace tobrin
