#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/SingleInstance.h"

namespace tobrin {

// The music. For now the calls do nothing; playback arrives with the sound.
class MusicManager : public platform::Component {
public:
    PLATFORM_COMPONENT(MusicManager, platform::Component)

    static inline platform::Ref<MusicManager> instance;

    void awake() override {
        platform::claimInstance(instance, this, platform::InstancePolicy::KeepFirstDestroyLater);
    }
    void RandomizeGameMusic() {}
    void MusicReguar() {}
    void MusicFar() {}
};

}  // namespace tobrin
