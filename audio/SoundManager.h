#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/SingleInstance.h"

namespace tobrin {

// Sound effects and voices. For now it only records the voices asked for.
class SoundManager : public platform::Component {
public:
    PLATFORM_COMPONENT(SoundManager, platform::Component)

    static inline platform::Ref<SoundManager> instance;

    std::vector<std::string> voicesPlayed;
    std::vector<std::string> soundsPlayed;

    void PlaySound(const std::string& clip, float volume, float pitchMargin) {
        (void)volume;
        (void)pitchMargin;
        soundsPlayed.push_back(clip);
    }

    void awake() override {
        platform::claimInstance(instance, this, platform::InstancePolicy::KeepFirstDestroyLater);
    }
    void PlayVoice(const std::string& voiceName, const std::string& character, bool random) {
        (void)random;
        voicesPlayed.push_back(character + ":" + voiceName);
    }
};

}  // namespace tobrin
