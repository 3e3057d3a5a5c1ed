#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/SingleInstance.h"

namespace tobrin {

// The music. For now it only counts what the run asks for; playback arrives with the sound.
class MusicManager : public platform::Component {
public:
    PLATFORM_COMPONENT(MusicManager, platform::Component)

    static inline platform::Ref<MusicManager> instance;

    int gameMusicPicks = 0;
    int regularCalls = 0;

    void awake() override {
        platform::claimInstance(instance, this, platform::InstancePolicy::KeepFirstDestroyLater);
    }
    void RandomizeGameMusic() { ++gameMusicPicks; }
    void MusicReguar() { ++regularCalls; }
    int farCalls = 0;
    void MusicFar() { ++farCalls; }
};

}  // namespace tobrin
