#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "player/BodyEffects.h"

namespace tobrin {

// On an animated model: the operations its animation events call on the step, landing and
// take-off frames. They act only while a run is in progress.
class ParticleCall : public platform::Component {
public:
    PLATFORM_COMPONENT(ParticleCall, platform::Component)

    platform::Ref<BodyEffects> effects;  // of the model's root
    // The T-Rex's take-off; the runner carries the other clips.
    std::string tRexJumpSound = "TRex Jump";

    void PlayStepParticle();
    void PlayLandParticle();
    void PlayJumpParticle();

    void awake() override;
    static void registerType();
};

}  // namespace tobrin
